#include "fault_injection.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdlib>

namespace devserver {

namespace {

constexpr int maxDelayMs = 600000;

std::optional<int> parseInt(std::string_view text)
{
    int value = 0;
    const auto *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

int portOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return -1;
}

} // namespace

FaultParseResult parseFault(std::string_view text)
{
    Fault fault;
    bool any = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::string directive;
        // body= takes the rest of the text, so a JSON body may hold semicolons.
        const std::string lead = trim(rest);
        if (lead.rfind("body=", 0) == 0) {
            directive = lead;
            rest = {};
        } else {
            const auto semicolon = rest.find(';');
            directive = trim(rest.substr(0, semicolon));
            rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
        }
        if (directive.empty())
            continue;
        any = true;

        const auto equals = directive.find('=');
        const std::string name = toLower(directive.substr(0, equals));
        const std::string value = equals == std::string::npos ? std::string() : directive.substr(equals + 1);
        const bool hasValue = equals != std::string::npos;

        if (name == "delay" && hasValue) {
            const auto ms = parseInt(trim(value));
            if (!ms || *ms < 0 || *ms > maxDelayMs)
                return {std::nullopt, "delay must be a number of milliseconds from 0 to 600000"};
            fault.delayMs = *ms;
        } else if (name == "hold" && hasValue) {
            const std::string gate = trim(value);
            if (gate.empty() || gate.size() > 64 ||
                gate.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
                    std::string::npos)
                return {std::nullopt, "hold needs a gate name of letters, digits, '_' and '-'"};
            fault.hold = gate;
        } else if (name == "status" && hasValue) {
            const auto status = parseInt(trim(value));
            if (!status || *status < 100 || *status > 599)
                return {std::nullopt, "status must be a number from 100 to 599"};
            fault.status = *status;
        } else if (name == "body" && hasValue) {
            fault.answer = Fault::Answer::Given;
            fault.body = value == "none" ? std::string() : value;
        } else if (name == "cut" && hasValue) {
            const auto bytes = parseInt(trim(value));
            if (!bytes || *bytes < 0)
                return {std::nullopt, "cut must be a number of bytes"};
            fault.cutAfter = static_cast<std::size_t>(*bytes);
        } else if (name == "drop" && !hasValue) {
            fault.drop = true;
        } else if (name == "html502" && !hasValue) {
            fault.answer = Fault::Answer::Html502;
        } else if (name == "text200" && !hasValue) {
            fault.answer = Fault::Answer::Text200;
        } else if (name == "error-in-body") {
            fault.answer = Fault::Answer::ErrorInBody;
            fault.errorMessage = hasValue ? value : "Injected error from the development service.";
        } else {
            return {std::nullopt, "unknown directive: " + directive};
        }
    }
    if (!any)
        return {std::nullopt, "no directive given"};
    return {fault, {}};
}

void writeFaultAnswer(const Fault &fault, httplib::Response &res)
{
    switch (fault.answer) {
    case Fault::Answer::Route:
        return;
    case Fault::Answer::Html502:
        res.status = fault.status.value_or(502);
        res.set_content(
            "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>"
            "<body><h1>502 Bad Gateway</h1><p>The upstream server did not answer.</p></body></html>\n",
            "text/html; charset=utf-8");
        return;
    case Fault::Answer::Text200:
        res.status = fault.status.value_or(200);
        res.set_content("200", "text/plain");
        return;
    case Fault::Answer::ErrorInBody:
        res.status = fault.status.value_or(200);
        res.set_content(dumpJson(Json{{"error", "injected"}, {"message", fault.errorMessage}}),
                        "application/json");
        return;
    case Fault::Answer::Given:
        res.status = fault.status.value_or(200);
        if (!fault.body.empty()) {
            // accept() only checks the text and builds no tree, so no nesting depth can hurt it.
            const bool isJson = Json::accept(fault.body);
            res.set_content(fault.body, isJson ? "application/json" : "text/plain; charset=utf-8");
        }
        return;
    }
}

void applyStatusOverride(const Fault &fault, httplib::Response &res)
{
    if (!fault.status)
        return;
    res.status = *fault.status;
    if (res.status == 204 || res.status == 304 || res.status < 200) {
        res.body.clear();
        res.headers.erase("Content-Type");
    }
}

void dropConnection(const httplib::Request &req)
{
    // cpp-httplib gives handlers no socket: find ours among the process's descriptors by the
    // connection's two ports, and shut it down; the library's own write then fails quietly.
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return;
    while (const dirent *entry = readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (!end || *end != '\0' || fd < 0)
            continue;
        struct stat info
        {
        };
        if (fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr *>(&local), &localSize) != 0 ||
            getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0)
            continue;
        if (portOf(local) == req.local_port && portOf(peer) == req.remote_port) {
            shutdown(static_cast<int>(fd), SHUT_RDWR);
            break;
        }
    }
    closedir(fds);
}

void FaultRules::add(std::string method, std::string path, std::string faultText, int count)
{
    std::lock_guard lock(mutex_);
    rules_.push_back(Rule{std::move(method), std::move(path), std::move(faultText), count});
}

std::optional<std::string> FaultRules::take(std::string_view method, std::string_view path)
{
    std::lock_guard lock(mutex_);
    const std::string lowerMethod = toLower(method);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (!it->method.empty() && toLower(it->method) != lowerMethod)
            continue;
        const std::string_view pattern = it->path;
        const bool matches = !pattern.empty() && pattern.back() == '*'
                                 ? path.substr(0, pattern.size() - 1) == pattern.substr(0, pattern.size() - 1)
                                 : path == pattern;
        if (!matches)
            continue;
        std::string fault = it->fault;
        if (it->remaining > 0 && --it->remaining == 0)
            rules_.erase(it);
        return fault;
    }
    return std::nullopt;
}

Json FaultRules::list() const
{
    std::lock_guard lock(mutex_);
    Json rules = Json::array();
    for (const auto &rule : rules_) {
        rules.push_back(Json{{"method", rule.method.empty() ? Json(nullptr) : Json(rule.method)},
                             {"path", rule.path},
                             {"fault", rule.fault},
                             {"count", rule.remaining}});
    }
    return rules;
}

void FaultGates::wait(const std::string &name, std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    ++waiting_[name];
    changed_.wait_for(lock, limit, [&] { return shutDown_ || open_.count(name) > 0; });
    if (--waiting_[name] == 0)
        waiting_.erase(name);
}

void FaultGates::open(const std::string &name)
{
    {
        std::lock_guard lock(mutex_);
        open_.insert(name);
    }
    changed_.notify_all();
}

void FaultGates::clear()
{
    std::lock_guard lock(mutex_);
    open_.clear();
}

void FaultGates::shutDown()
{
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
    }
    changed_.notify_all();
}

Json FaultGates::list() const
{
    std::lock_guard lock(mutex_);
    Json waiting = Json::object();
    for (const auto &[name, count] : waiting_)
        waiting[name] = count;
    return Json{{"open", Json(open_)}, {"waiting", std::move(waiting)}};
}

void FaultRules::clear()
{
    std::lock_guard lock(mutex_);
    rules_.clear();
}

} // namespace devserver
