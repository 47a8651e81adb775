#pragma once

#include "util.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace devserver {

/// A misbehaviour the service puts on for one request. The grammar is in README.md.
struct Fault
{
    enum class Answer { Route, Html502, Text200, ErrorInBody, Given };

    int delayMs = 0;
    std::string hold; // the gate the request waits at before anything else
    bool drop = false;
    std::optional<std::size_t> cutAfter; // bytes of the route's streamed body sent before a hang-up
    Answer answer = Answer::Route;
    std::optional<int> status;
    std::string body;         // for Answer::Given
    std::string errorMessage; // for Answer::ErrorInBody

    /// True when the route's own answer is not wanted at all.
    bool replacesRoute() const { return drop || answer != Answer::Route; }
};

struct FaultParseResult
{
    std::optional<Fault> fault;
    std::string error; // set when the text does not follow the grammar
};

FaultParseResult parseFault(std::string_view text);

/// Writes the answer of a fault that replaces the route (all but drop and delay).
void writeFaultAnswer(const Fault &fault, httplib::Response &res);

/// After the route has answered: puts the forced status on its answer.
void applyStatusOverride(const Fault &fault, httplib::Response &res);

/// Closes the request's connection at once, so the client receives no answer at all.
void dropConnection(const httplib::Request &req);

/// Faults queued by tests for requests they do not send themselves (the desktop app's).
class FaultRules
{
public:
    /// `count` 0 means every matching request until cleared.
    void add(std::string method, std::string path, std::string faultText, int count);
    /// The fault text for this request, if a rule matches; a counted rule is used up.
    std::optional<std::string> take(std::string_view method, std::string_view path);
    Json list() const;
    void clear();

private:
    struct Rule
    {
        std::string method; // empty: any
        std::string path;   // exact, or a prefix when it ends with '*'
        std::string fault;
        int remaining; // 0: unlimited
    };
    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
};

/// Named gates that held requests wait at until a test opens them, so that a test can put its
/// own steps between a request's arrival and its answer without guessing durations.
class FaultGates
{
public:
    /// Waits until @p name is open, the gates shut down, or @p limit passes.
    void wait(const std::string &name, std::chrono::milliseconds limit);
    /// Opens @p name for the requests waiting there and for those that come later.
    void open(const std::string &name);
    /// Closes every gate.
    void clear();
    /// Lets every waiting request go, for good: the server is stopping.
    void shutDown();
    /// {"open": [names], "waiting": {name: count}}
    Json list() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> open_;
    std::map<std::string, int> waiting_;
    bool shutDown_ = false;
};

} // namespace devserver
