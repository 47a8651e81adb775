/*
 * Serves the REST API, the sign-in and settings pages and the optional test controls through
 * cpp-httplib on the loopback address. The constructor prepares the file folder, the limits and
 * the routes; bind must then succeed before run, which blocks until stop. A routed request passes
 * beginTrace, its handler and finishTrace, which share a thread-local trace. Most handlers are
 * wrapped by withFaults, while upload applies faults itself because it streams its body. Helpers
 * that refuse a request write the error answer themselves, so their callers just return.
 */
#include "server.h"

#include "format_catalogue.h"
#include "markdown_writer.h"
#include "media_reader.h"
#include "web_pages.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>
#include <utility>

namespace devserver {

namespace {

using httplib::Request;
using httplib::Response;

// Each connection holds a worker from its first byte to its close, and a slow recognition or an
// injected delay holds one for minutes: enough workers that a few such never block everyone.
constexpr std::size_t threadCount = 64;
// A connection that sends nothing (or stops reading our answer) is closed after this long. The
// limits are per read or write, not per request, so big uploads and downloads are not cut off.
constexpr std::time_t readTimeoutSeconds = 5;
constexpr std::time_t writeTimeoutSeconds = 10;
constexpr std::time_t keepAliveTimeoutSeconds = 5;
// 4 GiB. The cast comes before the shift because 4 << 30 does not fit an int.
constexpr std::size_t maxPayload = std::size_t(4) << 30;
// Bounds one text field of an upload, since those are kept in memory.
constexpr std::size_t maxTextField = 64 * 1024;
constexpr std::size_t requestLogSize = 500;
// The most that one call of storedFile's provider reads, into a buffer on the worker's stack.
constexpr std::size_t fileChunk = 64 * 1024;
constexpr std::int64_t defaultCatalogueLimit = 50000;
// A held request that no test opens the gate for still ends.
constexpr int maxHoldMs = 600000;

const char *const jsonType = "application/json";
const char *const largeJsonType = "application/json; charset=utf-8";
constexpr std::size_t largeAnswerBytes = 1 << 20;
const char *const htmlType = "text/html; charset=utf-8";

// What the handlers learn about a request, for the stderr line and the tests' request log.
// cpp-httplib runs the pre-routing hook, the handler and the logger on the same thread.
struct RequestTrace
{
    // Tells finishTrace whether start holds a real time.
    bool begun = false; // false for requests the library refuses before routing
    std::chrono::steady_clock::time_point start;
    std::string auth;
    std::string userId;
    std::string fault;
    bool dropped = false;
    // Filled by upload alone, whose body never reaches req.body.
    Json form = nullptr;
    Json file = nullptr;
};
// Worker threads serve many requests in turn, so beginTrace resets this and finishTrace empties
// it.
thread_local RequestTrace trace;

void sendJson(Response &res, int status, const Json &body)
{
    res.status = status;
    std::string text = dumpJson(body);
    // cpp-httplib compresses "application/json" answers with brotli at its slowest setting when
    // the client accepts it, as Qt does: minutes for a large catalogue. A charset parameter makes
    // it send large answers as they are, which costs nothing on loopback.
    const bool large = text.size() > largeAnswerBytes;
    // The size is taken before the text is moved away. A body of exactly 1048576 bytes still
    // counts as small.
    res.set_content(std::move(text), large ? largeJsonType : jsonType);
}

void sendMessage(Response &res, int status, const std::string &message)
{
    sendJson(res, status, Json{{"message", message}});
}

void sendHtml(Response &res, int status, const std::string &html)
{
    res.status = status;
    res.set_content(html, htmlType);
}

// The scheme's case does not matter: "bearer abc" gives "abc". A header with another scheme gives
// the empty text.
std::string bearerToken(const std::string &header)
{
    const std::string value = trim(header);
    if (value.size() < 6 || toLower(value.substr(0, 6)) != "bearer")
        return {};
    return trim(value.substr(6));
}

// Looks for "json" anywhere in the type, so "application/json; charset=utf-8" counts as well.
bool isJsonContent(const Request &req)
{
    const std::string type = toLower(req.get_header_value("Content-Type"));
    return type.find("json") != std::string::npos;
}

/// The request's JSON object; on failure answers 400 and gives nothing.
std::optional<Json> jsonObjectBody(const Request &req, Response &res, bool emptyIsObject)
{
    // A body of white space counts as empty. Routes whose fields are all optional pass
    // emptyIsObject and then see an object without keys.
    if (trim(req.body).empty()) {
        if (emptyIsObject)
            return Json::object();
        sendMessage(res, 400, "A JSON body is required.");
        return std::nullopt;
    }
    JsonParseError error = JsonParseError::None;
    Json body = parseClientJson(req.body, error);
    if (error == JsonParseError::TooDeep) {
        sendMessage(res, 400,
                    "The request body nests too deep (more than " + std::to_string(maxJsonDepth) +
                        " levels).");
        return std::nullopt;
    }
    if (error != JsonParseError::None) {
        sendMessage(res, 400, "The request body is not valid JSON.");
        return std::nullopt;
    }
    // Valid JSON such as [1] is refused here because the callers look up keys without checking the
    // type again.
    if (!body.is_object()) {
        sendMessage(res, 400, "The request body must be a JSON object.");
        return std::nullopt;
    }
    return body;
}

Json languageJson(const char *id, const char *shortCode, const char *longCode, const char *title)
{
    Json json = Json::object();
    json["_id"] = id;
    json["sCode"] = shortCode;
    json["lCode"] = longCode;
    json["notes"] = "";
    json["whisper"] = 1;
    json["chat"] = 1;
    json["title"] = title;
    json["isFavourite"] = true;
    return json;
}

Json profileJson(const UserRecord &user)
{
    const Json english = languageJson("65a4f0c1e7d2a90b3c200001", "en", "en-US", "English");
    const Json spanish = languageJson("65a4f0c1e7d2a90b3c200002", "es", "es-ES", "Spanish");
    // The favourites below use entries 1 and 2, so the catalogue must hold at least three formats.
    const auto &catalogue = FormatCatalogue::all();
    const FormatDefinition *defaultPrompt = FormatCatalogue::find(user.defaultPromptId);

    Json json = Json::object();
    json["_id"] = user.id;
    json["name"] = user.name;
    json["email"] = user.email;
    json["socialPic"] = nullptr;
    json["pic"] = user.pic;
    // One favourite by id and one in full: the service sends both forms.
    json["favouritePrompts"] = Json::array({catalogue[2].id, FormatCatalogue::toJson(catalogue[1])});
    // An id the catalogue does not know gives null instead of an error.
    json["defaultPrompt"] = defaultPrompt ? FormatCatalogue::toJson(*defaultPrompt) : Json(nullptr);
    json["defaultSummaryLang"] = english;
    json["defaultTranscriptLang"] = english;
    json["LLMProvider"] = Json{{"title", "Local rules"}, {"value", "local-rules"}};
    json["emailVerified"] = true;
    json["isViaSocial"] = false;
    json["onlyTranscript"] = false;
    json["gender"] = nullptr;
    json["role"] = "user";
    json["createdAt"] = user.createdAt;
    json["updatedAt"] = user.updatedAt;
    json["__v"] = 0;
    json["favouriteLangs"] = Json::array({english, spanish});
    return json;
}

// The first word is split at its slash: "Voxaly/1.2 (X11; Linux x86_64)" gives browser "Voxaly",
// version "1.2" and os "Linux". The system is searched for in the whole text, and the first match
// in the order below decides.
Json userAgentJson(const Request &req)
{
    const std::string raw = req.get_header_value("User-Agent");
    std::string browser = "Unknown";
    std::string version;
    const auto words = splitWords(raw);
    if (!words.empty()) {
        const auto slash = words.front().find('/');
        // Without a slash the position is npos and the whole word becomes the browser.
        browser = words.front().substr(0, slash);
        if (slash != std::string::npos)
            version = words.front().substr(slash + 1);
    }
    std::string os = "Unknown";
    if (raw.find("Mac OS") != std::string::npos || raw.find("Macintosh") != std::string::npos)
        os = "macOS";
    else if (raw.find("Windows") != std::string::npos)
        os = "Windows";
    else if (raw.find("Linux") != std::string::npos)
        os = "Linux";
    const std::string platform = req.get_header_value("platform");

    Json json = Json::object();
    json["browser"] = browser;
    json["os"] = os;
    json["deviceType"] = platform.empty() ? "unknown" : platform;
    json["version"] = version;
    json["raw"] = raw;
    return json;
}

// The parts in which a recorded note and a text note differ. The Json members start as null, so a
// part left unset still appears in the record, as null.
struct NoteParts
{
    std::string title;
    std::string text;
    Json duration = nullptr;
    std::string via;
    Json file = nullptr;
    Json summary = nullptr;
    Json metadata = nullptr;
    Json format = nullptr;
};

// Builds the answer's record and stores nothing. The parts come by value so that callers can move
// long transcripts in.
Json noteJson(const UserRecord &user, NoteParts parts, const Request &req)
{
    // Read once, so that createdAt and updatedAt are equal.
    const std::string now = isoNowUtc();
    Json json = Json::object();
    json["title"] = std::move(parts.title);
    json["userId"] = user.id;
    json["text"] = std::move(parts.text);
    json["duration"] = std::move(parts.duration);
    json["via"] = std::move(parts.via);
    json["file"] = std::move(parts.file);
    json["summary"] = std::move(parts.summary);
    json["metadata"] = std::move(parts.metadata);
    json["format"] = std::move(parts.format);
    json["status"] = "completed";
    json["noteStatus"] = "active";
    json["language"] = "en";
    json["userAgent"] = userAgentJson(req);
    json["_id"] = newRecordId();
    json["createdAt"] = now;
    json["updatedAt"] = now;
    json["__v"] = 0;
    return json;
}

// Goes by the name's extension, not the file's content; an unknown extension is served as plain
// bytes.
std::string contentTypeFor(const std::string &name)
{
    static const std::map<std::string, std::string> types{
        {"m4a", "audio/mp4"},   {"mp4", "audio/mp4"},   {"aac", "audio/aac"},     {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},   {"ogg", "audio/ogg"},   {"oga", "audio/ogg"},     {"opus", "audio/ogg"},
        {"webm", "audio/webm"}, {"flac", "audio/flac"}, {"svg", "image/svg+xml"}, {"png", "image/png"},
        {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"},
    };
    const auto found = types.find(plainExtension(name));
    return found == types.end() ? "application/octet-stream" : found->second;
}

/// cpp-httplib cuts every answer to the request's ranges after the handler has run, error answers
/// included; an answer that must go out whole makes the library forget them. The request object
/// itself is not const (the library owns a mutable one), only the handler's view of it.
void forgetRanges(const Request &req)
{
    const_cast<Request &>(req).ranges.clear();
}

/// Receives a multipart upload: the first `file` part goes straight to disk, text parts are kept.
class UploadReceiver
{
public:
    // Opens nothing yet, so an upload without a file part leaves no file behind.
    explicit UploadReceiver(std::filesystem::path temporary) : temporary_(std::move(temporary)) {}

    // Called at the start of a part, before its data reaches append. A part with a file name is
    // stored if it is the first one called "file", and read but thrown away otherwise. Returning
    // false makes the library stop reading.
    bool beginPart(const httplib::MultipartFormData &part)
    {
        // The part before may have been the file, and its data must not mix with this one's.
        closeFile();
        field_ = part.name;
        inFile_ = false;
        skipping_ = false;
        if (!part.filename.empty()) {
            if (part.name != "file" || fileSeen_) {
                skipping_ = true;
                return true;
            }
            fileSeen_ = true;
            inFile_ = true;
            fileName_ = part.filename;
            contentType_ = part.content_type;
            out_.open(temporary_, std::ios::binary | std::ios::trunc);
            if (!out_) {
                error_ = "the upload cannot be stored";
                return false;
            }
        } else if (fields_.contains(part.name)) {
            skipping_ = true; // the first value of a repeated field counts
        } else {
            // Creates the entry even if no data follows, so an empty field differs from a missing
            // one and a repeat is noticed.
            fields_[part.name];
        }
        return true;
    }

    // One part may arrive in many pieces. They go to the file, to nowhere or to the current field,
    // as beginPart decided.
    bool append(const char *data, std::size_t length)
    {
        if (inFile_) {
            out_.write(data, static_cast<std::streamsize>(length));
            size_ += length;
            if (!out_) {
                error_ = "the upload cannot be stored";
                return false;
            }
            return true;
        }
        if (skipping_)
            return true;
        auto &value = fields_[field_];
        // Checked before appending, so a field never grows past the limit: 65000 bytes held plus a
        // piece of 600 make 65600, more than 65536, and the upload stops.
        if (value.size() + length > maxTextField) {
            error_ = "the form field \"" + field_ + "\" is too long";
            return false;
        }
        value.append(data, length);
        return true;
    }

    // Closing flushes the data, which must happen before the file is renamed and read. With
    // nothing open it merely resets the flag.
    void closeFile()
    {
        if (out_.is_open())
            out_.close();
        inFile_ = false;
    }

    bool fileSeen() const { return fileSeen_; }
    const std::string &fileName() const { return fileName_; }
    const std::string &contentType() const { return contentType_; }
    std::uintmax_t size() const { return size_; }
    const std::string &error() const { return error_; }
    // Gives nothing for a field that was not sent, but an empty text for one sent empty.
    std::optional<std::string> field(const std::string &name) const
    {
        const auto found = fields_.find(name);
        return found == fields_.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    Json fieldsJson() const
    {
        Json json = Json::object();
        for (const auto &[name, value] : fields_)
            json[name] = value;
        return json;
    }

private:
    // Owned by the caller, who has to remove or rename the file; this class has no cleanup of its
    // own.
    std::filesystem::path temporary_;
    std::ofstream out_;
    std::string field_;
    bool inFile_ = false;
    bool skipping_ = false;
    bool fileSeen_ = false;
    std::string fileName_;
    std::string contentType_;
    std::uintmax_t size_ = 0;
    std::map<std::string, std::string> fields_;
    std::string error_;
};

} // namespace

// One object serves all worker threads at once. What belongs to a single request therefore lives
// in locals or in the trace, and the request log is touched only under logMutex_.
class DevServer::Routes
{
public:
    // Reads the server's options at once, so options_ must be initialised before DevServer creates
    // this object.
    Routes(DevServer &server) : s_(server), fileDir_(server.options_.dataDir / "file") {}

    void install(httplib::Server &http);

private:
    using Handler = httplib::Server::Handler;

    Handler withFaults(Handler body);
    bool takeFault(const Request &req, Response &res, std::optional<Fault> &fault);
    std::optional<UserRecord> authenticate(const Request &req, Response &res);

    void profile(const Request &req, Response &res);
    void catalogue(const Request &req, Response &res);
    void upload(const Request &req, Response &res, const httplib::ContentReader &reader);
    void formatText(const Request &req, Response &res);
    void logout(const Request &req, Response &res);
    void webCode(const Request &req, Response &res);
    void storedFile(const Request &req, Response &res);
    void signIn(const Request &req, Response &res);
    void settings(const Request &req, Response &res);
    void notFound(const Request &req, Response &res);

    void testAddFault(const Request &req, Response &res);
    void beginTrace(const Request &req);
    void finishTrace(const Request &req, const Response &res);

    DevServer &s_;
    std::filesystem::path fileDir_;
    std::mutex logMutex_;
    std::deque<Json> requestLog_;
};

// The library takes the first registered pattern that matches, so the catch-all routes must stay
// last. The lambdas keep `this`, so the object must live for as long as the server runs.
void DevServer::Routes::install(httplib::Server &http)
{
    // Unhandled tells the library to go on to the routes; the hook only observes.
    http.set_pre_routing_handler([this](const Request &req, Response &) {
        beginTrace(req);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_logger([this](const Request &req, const Response &res) { finishTrace(req, res); });
    // Catches what handlers throw. The details go to stderr, while the client gets a general
    // message.
    http.set_exception_handler([](const Request &req, Response &res, std::exception_ptr error) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &exception) {
            what = exception.what();
        } catch (...) {
        }
        std::cerr << "error: " << req.method << ' ' << req.path << ": " << what << std::endl;
        sendMessage(res, 500, "Internal server error.");
    });

    // The REST API.
    http.Get("/v1/user/get-my-details",
             withFaults([this](const Request &req, Response &res) { profile(req, res); }));
    http.Post("/v1/transcript/prompt/secure-list",
              withFaults([this](const Request &req, Response &res) { catalogue(req, res); }));
    // The content reader form streams the body instead of collecting it in memory. Its signature
    // does not fit withFaults.
    http.Post("/v1/transcript/extension",
              [this](const Request &req, Response &res, const httplib::ContentReader &reader) {
                  upload(req, res, reader);
              });
    http.Post("/v1/transcript/extension/format",
              withFaults([this](const Request &req, Response &res) { formatText(req, res); }));
    http.Post("/v1/auth/logout", withFaults([this](const Request &req, Response &res) { logout(req, res); }));
    http.Post("/v1/auth/web-code",
              withFaults([this](const Request &req, Response &res) { webCode(req, res); }));
    http.Get("/v1/file/(.*)",
             withFaults([this](const Request &req, Response &res) { storedFile(req, res); }));

    // The web application and the website.
    http.Get("/", withFaults([](const Request &, Response &res) { sendHtml(res, 200, indexPage()); }));
    http.Get("/app", withFaults([](const Request &req, Response &res) {
                 // The query moves along with the redirect: "/app?state=x" leads to
                 // "/app/?state=x".
                 const auto query = req.target.find('?');
                 res.set_redirect(query == std::string::npos ? "/app/" : "/app/" + req.target.substr(query));
             }));
    // The three empty arguments are the message, name and e-mail that signIn fills in when it
    // refuses a form.
    http.Get("/app/", withFaults([](const Request &req, Response &res) {
                 sendHtml(
                     res, 200,
                     signInPage(req.get_param_value("platform"), req.get_param_value("state"), {}, {}, {}));
             }));
    http.Get("/app/login", withFaults([this](const Request &req, Response &res) { signIn(req, res); }));
    http.Post("/app/login", withFaults([this](const Request &req, Response &res) { signIn(req, res); }));
    http.Get("/app/settings/general",
             withFaults([this](const Request &req, Response &res) { settings(req, res); }));
    // The pattern's last '?' makes the slash optional, so "/site" and "/site/" both match.
    http.Get("/site/?",
             withFaults([](const Request &, Response &res) { sendHtml(res, 200, siteHomePage()); }));
    http.Get("/site/contact-us/?",
             withFaults([](const Request &, Response &res) { sendHtml(res, 200, contactPage()); }));

    // Without the option these routes do not exist and their paths fall through to notFound. They
    // are not wrapped in withFaults, so a queued rule for "*" cannot block the request that would
    // clear it.
    if (s_.options_.testFaults) {
        http.Post("/test/faults", [this](const Request &req, Response &res) { testAddFault(req, res); });
        http.Get("/test/faults", [this](const Request &, Response &res) {
            sendJson(res, 200, Json{{"rules", s_.faultRules_.list()}});
        });
        http.Delete("/test/faults", [this](const Request &, Response &res) {
            s_.faultRules_.clear();
            sendJson(res, 200, Json{{"rules", Json::array()}});
        });
        http.Get("/test/gates",
                 [this](const Request &, Response &res) { sendJson(res, 200, s_.faultGates_.list()); });
        http.Post("/test/gates", [this](const Request &req, Response &res) {
            const auto body = jsonObjectBody(req, res, false);
            if (!body)
                return;
            if (!body->contains("open") || !(*body)["open"].is_string()) {
                sendMessage(res, 400, "open is a required text.");
                return;
            }
            // A gate may be opened before its request arrives; the request then does not wait.
            s_.faultGates_.open((*body)["open"].get<std::string>());
            sendJson(res, 200, s_.faultGates_.list());
        });
        http.Delete("/test/gates", [this](const Request &, Response &res) {
            s_.faultGates_.clear();
            // Lists again instead of sending an empty answer, because requests that wait at a
            // closed gate go on waiting.
            sendJson(res, 200, s_.faultGates_.list());
        });
        http.Get("/test/requests", [this](const Request &, Response &res) {
            std::lock_guard lock(logMutex_);
            sendJson(res, 200, Json{{"requests", Json(requestLog_)}});
        });
        http.Delete("/test/requests", [this](const Request &, Response &res) {
            std::lock_guard lock(logMutex_);
            requestLog_.clear();
            sendJson(res, 200, Json{{"requests", Json::array()}});
        });
    }

    // Wrapped as well, so faults can be tried on paths that have no route.
    const auto fallback = withFaults([this](const Request &req, Response &res) { notFound(req, res); });
    http.Get(".*", fallback);
    http.Post(".*", fallback);
    http.Put(".*", fallback);
    http.Patch(".*", fallback);
    http.Delete(".*", fallback);
    http.Options(".*", fallback);
}

// Looks the token up for the log alone and refuses nothing; handlers that need a user call
// authenticate.
void DevServer::Routes::beginTrace(const Request &req)
{
    trace = RequestTrace{};
    trace.begun = true;
    trace.start = std::chrono::steady_clock::now();
    if (!req.has_header("Authorization")) {
        trace.auth = "none";
    } else if (const auto user = s_.users_.userForToken(bearerToken(req.get_header_value("Authorization")))) {
        trace.auth = "valid";
        trace.userId = user->id;
    } else {
        trace.auth = "invalid";
    }
}

void DevServer::Routes::finishTrace(const Request &req, const Response &res)
{
    // Leaves an empty trace behind. A request refused before routing on the same thread is then
    // logged as "refused" and not with its predecessor's data.
    const RequestTrace finished = std::exchange(trace, RequestTrace{});
    const std::string elapsed = finished.begun
                                    ? std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         std::chrono::steady_clock::now() - finished.start)
                                                         .count()) +
                                          " ms"
                                    : std::string("refused");
    // The path only: query strings can carry a session token.
    std::cerr << req.method << ' ' << req.path << " -> "
              << (finished.dropped ? std::string("dropped") : std::to_string(res.status)) << " (" << elapsed
              << ")" << (finished.fault.empty() ? "" : " [fault: " + finished.fault + "]") << std::endl;

    // Requests to the test routes stay out of the log, so that reading it does not change it.
    if (!s_.options_.testFaults || req.path.rfind("/test/", 0) == 0)
        return;
    static const std::array<const char *, 6> hidden{"authorization", "cookie",     "remote_addr",
                                                    "remote_port",   "local_addr", "local_port"};
    Json headers = Json::object();
    for (const auto &[name, value] : req.headers) {
        const std::string lower = toLower(name);
        // The list is in lower case, so the lowered name is compared while the sent spelling is
        // kept for the entry.
        if (std::find(hidden.begin(), hidden.end(), lower) != hidden.end())
            continue;
        // A page's address in Referer can carry a token or a web code.
        const std::string shown = hideSecretParams(value);
        // Repeated headers are joined: the values "a" and "b" become "a, b".
        headers[name] = headers.contains(name) ? headers[name].get<std::string>() + ", " + shown : shown;
    }
    Json query = Json::object();
    for (const auto &[name, value] : req.params) {
        // For multipart and JSON requests the query object stays empty. Of a repeated name the
        // last value remains.
        if (!req.is_multipart_form_data() && !isJsonContent(req))
            query[name] = name == "token" || name == "code" ? std::string("(hidden)") : value;
    }
    Json entry = Json::object();
    entry["method"] = req.method;
    entry["path"] = req.path;
    entry["query"] = std::move(query);
    entry["headers"] = std::move(headers);
    entry["auth"] = finished.auth;
    entry["userId"] = finished.userId.empty() ? Json(nullptr) : Json(finished.userId);
    // A dropped request has no status, because no answer reached the client.
    entry["status"] = finished.dropped ? Json(nullptr) : Json(res.status);
    entry["dropped"] = finished.dropped;
    entry["fault"] = finished.fault.empty() ? Json(nullptr) : Json(finished.fault);
    JsonParseError bodyError = JsonParseError::None;
    entry["json"] =
        isJsonContent(req) && !req.body.empty() ? parseClientJson(req.body, bodyError) : Json(nullptr);
    // These come from the trace, since upload reads its body as a stream.
    entry["form"] = finished.form;
    entry["file"] = finished.file;

    // Locked only once the entry is finished, so workers hold each other up just for the push.
    std::lock_guard lock(logMutex_);
    requestLog_.push_back(std::move(entry));
    // The 501st entry pushes out the oldest.
    if (requestLog_.size() > requestLogSize)
        requestLog_.pop_front();
}

// False means that the text could not be parsed and the 400 is already written. True with an empty
// `fault` means that the request goes on as usual.
bool DevServer::Routes::takeFault(const Request &req, Response &res, std::optional<Fault> &fault)
{
    if (!s_.options_.testFaults)
        return true;
    std::optional<std::string> text;
    // The header comes before the queue, and a request that carries it uses up no queued rule.
    if (req.has_header("X-Test-Fault"))
        text = req.get_header_value("X-Test-Fault");
    else
        text = s_.faultRules_.take(req.method, req.path);
    if (!text)
        return true;
    // Noted before parsing, so that a malformed text shows up in the log too.
    trace.fault = *text;
    auto parsed = parseFault(*text);
    if (!parsed.fault) {
        sendMessage(res, 400, "X-Test-Fault: " + parsed.error);
        return false;
    }
    fault = std::move(parsed.fault);
    return true;
}

// Applies a fault around a route in a fixed order: hold, delay, drop, replaced answer, then the
// route itself, its status and the cut. With "hold=g;delay=100;status=503" the request waits for
// g, sleeps 100 ms, runs the route and goes out as 503.
DevServer::Routes::Handler DevServer::Routes::withFaults(Handler body)
{
    return [this, body = std::move(body)](const Request &req, Response &res) {
        std::optional<Fault> fault;
        if (!takeFault(req, res, fault))
            return;
        if (fault && !fault->hold.empty())
            s_.faultGates_.wait(fault->hold, std::chrono::milliseconds(maxHoldMs));
        if (fault && fault->delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
        // Must come before the next test: replacesRoute is true for a drop as well, and
        // writeFaultAnswer would then have nothing to write.
        if (fault && fault->drop) {
            trace.dropped = true;
            dropConnection(req);
            return;
        }
        if (fault && fault->replacesRoute()) {
            writeFaultAnswer(*fault, res);
            return;
        }
        body(req, res);
        if (fault)
            applyStatusOverride(*fault, res);
        // Only streamed answers have a provider, so a cut changes nothing on answers set as a
        // finished text.
        if (fault && fault->cutAfter && res.content_provider_) {
            // The announced length stays: the client sees the body break off part way.
            res.content_provider_ = [inner = std::move(res.content_provider_), cut = *fault->cutAfter](
                                        std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                // With a cut at 100000 and blocks of 65536, the first call sends 65536 bytes, the
                // second is limited to 34464, and the third starts at 100000 and fails, which ends
                // the transfer.
                if (offset >= cut)
                    return false;
                return inner(offset, std::min(length, cut - offset), sink);
            };
        }
    };
}

// On failure the 401 is already written. A missing header and an unknown token get different
// messages.
std::optional<UserRecord> DevServer::Routes::authenticate(const Request &req, Response &res)
{
    if (!req.has_header("Authorization")) {
        sendMessage(res, 401, "No Authorization was found in request.headers");
        return std::nullopt;
    }
    auto user = s_.users_.userForToken(bearerToken(req.get_header_value("Authorization")));
    if (!user) {
        sendMessage(res, 401, "Invalid Token");
        return std::nullopt;
    }
    return user;
}

void DevServer::Routes::profile(const Request &req, Response &res)
{
    const auto user = authenticate(req, res);
    if (!user)
        return;
    sendJson(res, 200, profileJson(*user));
}

void DevServer::Routes::catalogue(const Request &req, Response &res)
{
    if (!authenticate(req, res))
        return;
    // The body may be empty, since skip, limit and search all have defaults.
    const auto body = jsonObjectBody(req, res, true);
    if (!body)
        return;
    // A missing or null key gives the fallback. A wrong value answers 400 and gives nothing, so
    // the caller must return at once, before another answer overwrites it.
    const auto count = [&](const char *key, std::int64_t fallback) -> std::optional<std::int64_t> {
        if (!body->contains(key) || (*body)[key].is_null())
            return fallback;
        const Json &value = (*body)[key];
        // The type is tested before the conversion. An integer beyond the signed 64-bit range
        // turns negative or is no integer to the parser, and is refused either way.
        if (!value.is_number_integer() || value.get<std::int64_t>() < 0) {
            sendMessage(res, 400, std::string(key) + " must be a non-negative integer.");
            return std::nullopt;
        }
        return value.get<std::int64_t>();
    };
    const auto skip = count("skip", 0);
    if (!skip)
        return;
    const auto limit = count("limit", defaultCatalogueLimit);
    if (!limit)
        return;
    std::string search;
    if (body->contains("search") && !(*body)["search"].is_null()) {
        if (!(*body)["search"].is_string()) {
            sendMessage(res, 400, "search must be a text.");
            return;
        }
        search = (*body)["search"].get<std::string>();
    }
    sendJson(
        res, 200,
        FormatCatalogue::page(static_cast<std::size_t>(*skip), static_cast<std::size_t>(*limit), search));
}

// Receives the body into a temporary file, then applies the fault, checks user and form, renames
// the file, transcribes it and answers with a note. Once the body has been read, a return must
// leave no temporary file: the paths below discard it or have renamed it, and a new early return
// has to do the same.
void DevServer::Routes::upload(const Request &req, Response &res, const httplib::ContentReader &reader)
{
    std::optional<Fault> fault;
    // Kept rather than acted on, because the body has to be read before the 400 can go out.
    const bool faultUnderstood = takeFault(req, res, fault);
    // The same hold and delay as in withFaults, made callable because a drop needs them before the
    // body is read and other faults after it.
    const auto pause = [this, &fault] {
        if (fault && !fault->hold.empty())
            s_.faultGates_.wait(fault->hold, std::chrono::milliseconds(maxHoldMs));
        if (fault && fault->delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    };
    if (fault && fault->drop) {
        // Dropped before the body is read: the client sees its upload break off.
        pause();
        trace.dropped = true;
        dropConnection(req);
        return;
    }

    // The whole body is read before any answer, error answers included, so the client's upload
    // completes and it sees our answer rather than a broken connection.
    const bool multipart = req.is_multipart_form_data();
    // The random part keeps simultaneous uploads apart. The prefix is the one the constructor
    // looks for when it clears leftovers, and sharing the folder with the stored files makes the
    // later move a plain rename.
    const auto temporary = fileDir_ / (".upload-" + randomHex(8) + ".part");
    UploadReceiver receiver(temporary);
    bool complete = true;
    if (multipart) {
        complete =
            reader([&](const httplib::MultipartFormData &part) { return receiver.beginPart(part); },
                   [&](const char *data, std::size_t length) { return receiver.append(data, length); });
        // No further beginPart follows the last part, so its file is closed here.
        receiver.closeFile();
        trace.form = receiver.fieldsJson();
        if (receiver.fileSeen())
            trace.file = Json{{"filename", receiver.fileName()},
                              {"contentType", receiver.contentType()},
                              {"size", receiver.size()}};
    } else {
        // Reads the body and throws it away, so that the refusal below can reach the client.
        reader([](const char *, std::size_t) { return true; });
    }

    std::error_code ignored;
    // The error code keeps remove from throwing; that no temporary file was ever made is no error.
    const auto discardUpload = [&] { std::filesystem::remove(temporary, ignored); };
    // Ends the request with an error. It puts the forced status on the answer itself, since no
    // wrapper does it for this route.
    const auto fail = [&](int status, const std::string &message) {
        discardUpload();
        sendMessage(res, status, message);
        if (fault)
            applyStatusOverride(*fault, res);
    };
    // takeFault has already written the 400.
    if (!faultUnderstood) {
        discardUpload();
        return;
    }
    // Waiting here puts the pause between the arrival of the whole upload and its answer.
    pause();
    if (fault && fault->replacesRoute()) {
        discardUpload();
        writeFaultAnswer(*fault, res);
        return;
    }
    const auto user = authenticate(req, res);
    if (!user) {
        discardUpload();
        return;
    }
    if (!multipart) {
        fail(400, "Expected a multipart/form-data body with an audio file in the \"file\" field.");
        return;
    }
    if (!complete) {
        // Whatever is left of the body is unread: this connection cannot carry another request.
        res.set_header("Connection", "close");
        fail(400,
             "The upload could not be read: " +
                 (receiver.error().empty() ? std::string("malformed multipart body") : receiver.error()) +
                 ".");
        return;
    }
    if (!receiver.fileSeen()) {
        fail(400, "No file was uploaded in the \"file\" field.");
        return;
    }

    const std::string onlyTranscriptText = toLower(trim(receiver.field("onlyTranscript").value_or("")));
    const std::string promptsId = trim(receiver.field("promptsId").value_or(""));
    if (!onlyTranscriptText.empty() && onlyTranscriptText != "true" && onlyTranscriptText != "false") {
        fail(400, "onlyTranscript must be \"true\" or \"false\".");
        return;
    }
    // Without the field, promptsId decides: no id means transcript only, an id means a summary. An
    // explicit "true" wins over an id, which is then not even looked up.
    const bool onlyTranscript = onlyTranscriptText.empty() ? promptsId.empty() : onlyTranscriptText == "true";
    const FormatDefinition *format = nullptr;
    if (!onlyTranscript) {
        if (promptsId.empty()) {
            fail(400, "promptsId is required when onlyTranscript is false.");
            return;
        }
        format = FormatCatalogue::find(promptsId);
        if (!format) {
            fail(404, "Format not found.");
            return;
        }
    }

    // The stored name comes from a new id, and just the extension is taken from the client's name.
    // storedFile later chooses the content type by it, so it is kept; a name without one gets
    // "bin".
    const std::string extension = plainExtension(receiver.fileName());
    const std::string storedName = newRecordId() + "." + (extension.empty() ? "bin" : extension);
    const auto storedPath = fileDir_ / storedName;
    // From here on the temporary path no longer exists, so the handlers below must remove
    // storedPath themselves; discarding in `fail` finds nothing.
    std::filesystem::rename(temporary, storedPath);

    Json metadata;
    double duration = 0;
    std::string transcript;
    // Both opening and decoding can find that the file is no audio, which answers 415. A
    // recognizer that cannot work is the service's trouble and answers 503. The reader is
    // destroyed before a handler removes its file.
    try {
        MediaReader media(storedPath);
        metadata = media.metadata(storedName);
        duration = media.duration();
        transcript = s_.recognizer_.transcribe(media);
    } catch (const NotAudioError &error) {
        std::filesystem::remove(storedPath, ignored);
        fail(415, error.what());
        return;
    } catch (const RecognizerUnavailable &error) {
        std::filesystem::remove(storedPath, ignored);
        std::cerr << "error: " << error.what() << std::endl;
        fail(503, error.what());
        return;
    }

    NoteParts parts;
    parts.title = noteTitle(transcript, format);
    parts.text = transcript;
    parts.duration = duration;
    parts.via = "recording";
    parts.file = storedName;
    // For a plain transcript, summary and format stay null in the note.
    if (format) {
        parts.summary = renderSummary(*format, transcript);
        parts.format = FormatCatalogue::toJson(*format);
    }
    parts.metadata = std::move(metadata);
    sendJson(res, 200, noteJson(*user, std::move(parts), req));
    if (fault)
        applyStatusOverride(*fault, res);
}

// Makes a note from text instead of a recording, so its duration, file and metadata stay null.
void DevServer::Routes::formatText(const Request &req, Response &res)
{
    const auto user = authenticate(req, res);
    if (!user)
        return;
    const auto body = jsonObjectBody(req, res, false);
    if (!body)
        return;
    if (!body->contains("text") || !(*body)["text"].is_string()) {
        sendMessage(res, 400, "text is required and must be a text.");
        return;
    }
    const std::string text = (*body)["text"].get<std::string>();
    const FormatDefinition *format = nullptr;
    if (body->contains("format") && !(*body)["format"].is_null()) {
        const Json &given = (*body)["format"];
        if (!given.is_object()) {
            sendMessage(res, 400, "format must be an object.");
            return;
        }
        // An object without a text "_id" ends as 404, just like an unknown id.
        if (given.contains("_id") && given["_id"].is_string())
            format = FormatCatalogue::find(given["_id"].get<std::string>());
        if (!format) {
            sendMessage(res, 404, "Format not found.");
            return;
        }
    }

    NoteParts parts;
    parts.title = noteTitle(text, format);
    parts.text = text;
    parts.via = "text";
    // Without a format the default one shapes the summary, but the note's format stays null and
    // the title gets no format to start with.
    parts.summary = renderSummary(format ? *format : FormatCatalogue::defaultFormat(), text);
    parts.format = format ? FormatCatalogue::toJson(*format) : Json(nullptr);
    sendJson(res, 200, noteJson(*user, std::move(parts), req));
}

void DevServer::Routes::logout(const Request &req, Response &res)
{
    if (!authenticate(req, res))
        return;
    const auto body = jsonObjectBody(req, res, false);
    if (!body)
        return;
    // Only its presence and type are checked; the content is not used.
    if (!body->contains("deviceData") || !(*body)["deviceData"].is_object()) {
        sendMessage(res, 400, "deviceData is required and must be an object.");
        return;
    }
    // The token is read from the header again, because authenticate returns the user and not the
    // token.
    s_.users_.revoke(bearerToken(req.get_header_value("Authorization")));
    sendJson(res, 200, Json{{"s", 1}, {"message", "Signed out."}});
}

void DevServer::Routes::webCode(const Request &req, Response &res)
{
    if (!authenticate(req, res))
        return;
    // The content is not used, but a body that is not an object is still refused.
    if (!jsonObjectBody(req, res, true))
        return;
    // The code is issued for the caller's token, which settings gets back when it redeems the
    // code.
    sendJson(res, 200,
             Json{{"code", s_.webCodes_.issue(bearerToken(req.get_header_value("Authorization")))}});
}

void DevServer::Routes::storedFile(const Request &req, Response &res)
{
    const std::string name = req.matches[1];
    // Must come before the name is joined to the folder, because joining an absolute path would
    // replace the folder altogether.
    if (!isSafeStoredName(name)) {
        sendMessage(res, 400, "Invalid file name.");
        return;
    }
    const auto path = fileDir_ / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        sendMessage(res, 404, "File not found.");
        return;
    }
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path, error));
    // A file that vanishes after the check above makes file_size fail, and its result must not be
    // used then.
    if (error) {
        sendMessage(res, 404, "File not found.");
        return;
    }
    for (const auto &[first, last] : req.ranges) {
        // An absent end is negative: "bytes=-500" has no first and "bytes=100-" no last. For 1000
        // bytes, "bytes=999-" is valid and gives one byte, while "bytes=1000-" starts past the end
        // and is refused.
        const bool valid = first < 0 ? last > 0 && size > 0
                                     : static_cast<std::size_t>(first) < size && (last < 0 || last >= first);
        if (!valid) {
            forgetRanges(req);
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            sendMessage(res, 416, "Requested range not satisfiable.");
            return;
        }
    }
    // Players ask for one range at a time; several at once are answered in full, which the
    // standard allows, because the library's multipart ranges miscount a provider's length.
    if (req.ranges.size() > 1) {
        forgetRanges(req);
        res.status = 200;
    }
    res.set_header("Accept-Ranges", "bytes");
    const std::string type = contentTypeFor(name);
    // Answered directly, because the provider below treats a read of no bytes as a failure.
    if (size == 0) {
        res.set_content("", type);
        return;
    }
    // Shared because the provider must be copyable, which a stream is not. The file stays open
    // until the last copy is gone.
    auto stream = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (!*stream) {
        sendMessage(res, 404, "File not found.");
        return;
    }
    res.set_content_provider(
        size, type, [stream](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
            // The library calls again until the length is reached: 150000 bytes go out as 65536,
            // 65536 and 18928.
            std::array<char, fileChunk> buffer{};
            // A read that touched the end leaves flags set that would make the next one fail.
            stream->clear();
            stream->seekg(static_cast<std::streamoff>(offset));
            stream->read(buffer.data(), static_cast<std::streamsize>(std::min(length, buffer.size())));
            const auto got = stream->gcount();
            // The file has become shorter than announced, so the transfer is broken off.
            if (got <= 0)
                return false;
            return sink.write(buffer.data(), static_cast<std::size_t>(got));
        });
}

// Serves both the link and the form, as both give their values as parameters. A refused entry
// shows the page again with what was typed; success sends the browser to the desktop app's
// address.
void DevServer::Routes::signIn(const Request &req, Response &res)
{
    const std::string platform = req.get_param_value("platform");
    const std::string state = req.get_param_value("state");
    const std::string name = trim(req.get_param_value("name"));
    const std::string email = trim(req.get_param_value("email"));
    const auto refuse = [&](const std::string &message) {
        sendHtml(res, 400, signInPage(platform, state, message, name, email));
    };
    if (name.empty()) {
        refuse("Enter your name.");
        return;
    }
    const auto at = email.find('@');
    // Only a rough check: "a@b" passes, while "@b", "a@" and an address with a space do not.
    if (at == std::string::npos || at == 0 || at + 1 == email.size() ||
        email.find(' ') != std::string::npos) {
        refuse("Enter a valid e-mail address.");
        return;
    }
    SignInOptions options;
    const std::string defaultPrompt = trim(req.get_param_value("defaultPrompt"));
    // "none" chooses no default format on purpose, while a missing or blank value leaves the
    // option unset. Any other value must be an id in the catalogue.
    if (defaultPrompt == "none") {
        options.defaultPromptId = std::string();
    } else if (!defaultPrompt.empty()) {
        if (!FormatCatalogue::find(defaultPrompt)) {
            refuse("Unknown default format.");
            return;
        }
        options.defaultPromptId = defaultPrompt;
    }
    const std::string pic = trim(req.get_param_value("pic"));
    // Any other value leaves the option as SignInOptions sets it.
    if (pic == "none")
        options.withPicture = false;
    else if (pic == "yes")
        options.withPicture = true;

    // Keeps the raw name: capitalising it is the app's business.
    const auto [user, token] = s_.users_.signIn(req.get_param_value("name"), email, options);
    // The picture is written anew at such a sign-in, into the folder that storedFile serves.
    if (!user.pic.empty()) {
        std::ofstream avatar(fileDir_ / user.pic, std::ios::trunc);
        avatar << avatarSvg(user.name, user.id);
    }
    // The app checks `state` against the one it opened the page with; older apps send none and
    // get the address they know.
    res.set_redirect("voxaly-desktop://auth?token=" + token +
                         (state.empty() ? std::string() : "&state=" + percentEncode(state)),
                     302);
}

// Finds the user through a code or a token. When a code is present it alone decides, even if it
// turns out invalid and a token was sent too.
void DevServer::Routes::settings(const Request &req, Response &res)
{
    // A one-use code from POST /v1/auth/web-code; older apps still put the token itself here.
    std::optional<UserRecord> user;
    if (req.has_param("code")) {
        if (const auto token = s_.webCodes_.redeem(req.get_param_value("code")))
            user = s_.users_.userForToken(*token); // none when the session was signed out meanwhile
    } else {
        user = s_.users_.userForToken(req.get_param_value("token"));
    }
    // The page loads the avatar from here: its address must not travel on in a Referer.
    res.set_header("Referrer-Policy", "no-referrer");
    if (!user) {
        sendHtml(res, 401, sessionMissingPage());
        return;
    }
    // A user without a picture gives the page an empty address.
    sendHtml(res, 200, settingsPage(*user, user->pic.empty() ? std::string() : "/v1/file/" + user->pic));
}

void DevServer::Routes::notFound(const Request &req, Response &res)
{
    // API paths get JSON and all others a page. The prefix is tested with its slash, so "/v1x"
    // counts as a page.
    if (req.path.rfind("/v1/", 0) == 0 || req.path == "/v1")
        sendMessage(res, 404, "Not found.");
    else
        sendHtml(res, 404, notFoundPage());
}

void DevServer::Routes::testAddFault(const Request &req, Response &res)
{
    const auto body = jsonObjectBody(req, res, false);
    if (!body)
        return;
    if (!body->contains("fault") || !(*body)["fault"].is_string() || !body->contains("path") ||
        !(*body)["path"].is_string()) {
        sendMessage(res, 400, "fault and path are required texts.");
        return;
    }
    const std::string faultText = (*body)["fault"].get<std::string>();
    // Parsed just to refuse a bad text now, while the test is listening. The rule keeps the text,
    // and takeFault parses it again when it is used.
    const auto parsed = parseFault(faultText);
    if (!parsed.fault) {
        sendMessage(res, 400, "fault: " + parsed.error);
        return;
    }
    // Stays empty when no text is given, which matches any method.
    std::string method;
    if (body->contains("method") && (*body)["method"].is_string())
        method = (*body)["method"].get<std::string>();
    // Without a count the rule serves one request; 0 keeps it until the rules are cleared.
    int count = 1;
    if (body->contains("count")) {
        if (!(*body)["count"].is_number_integer() || (*body)["count"].get<int>() < 0) {
            sendMessage(res, 400, "count must be a non-negative integer.");
            return;
        }
        count = (*body)["count"].get<int>();
    }
    s_.faultRules_.add(method, (*body)["path"].get<std::string>(), faultText, count);
    sendJson(res, 201, Json{{"rules", s_.faultRules_.list()}});
}

DevServer::DevServer(ServerOptions options)
    : options_(std::move(options)), http_(std::make_unique<httplib::Server>()),
      users_(options_.dataDir / "users.json", FormatCatalogue::defaultFormat().id),
      recognizer_(options_.speechModelDir), webCodes_(options_.webCodeLifetime),
      routes_(std::make_unique<Routes>(*this))
{
    const auto fileDir = options_.dataDir / "file";
    // Creates the data folder too if needed, and must come before the folder is read below.
    std::filesystem::create_directories(fileDir);
    // Uploads cut off by an earlier crash or kill are of no use to anyone.
    for (const auto &entry : std::filesystem::directory_iterator(fileDir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".upload-", 0) == 0) {
            std::error_code ignored;
            // A leftover that cannot be removed does not keep the server from starting.
            std::filesystem::remove(entry.path(), ignored);
        }
    }

    // The library's default adds SO_REUSEPORT, with which a second server silently shares a
    // port that is already taken; a taken port must be an error.
    http_->set_socket_options([](socket_t sock) {
        const int yes = 1;
        // Lets a restarted server take its port while connections of the previous run are still in
        // TIME_WAIT.
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The library takes ownership of the pool, so nothing here deletes it.
    http_->new_task_queue = [] { return new httplib::ThreadPool(threadCount); };
    http_->set_payload_max_length(maxPayload);
    http_->set_read_timeout(readTimeoutSeconds, 0);
    http_->set_write_timeout(writeTimeoutSeconds, 0);
    http_->set_keep_alive_timeout(keepAliveTimeoutSeconds);
    http_->set_keep_alive_max_count(1000);
    // Routes must be in place before run starts to accept connections.
    routes_->install(*http_);
}

// Defined here because Routes is complete only here, and destroying routes_ needs the complete
// type.
DevServer::~DevServer() = default;

// Port 0 lets the system pick a free port, and the result tells which one. A failure gives -1.
int DevServer::bind(int port)
{
    if (port == 0)
        return http_->bind_to_any_port("127.0.0.1");
    return http_->bind_to_port("127.0.0.1", port) ? port : -1;
}

// Serves on the caller's thread and returns after stop, so stop has to come from another thread.
bool DevServer::run()
{
    return http_->listen_after_bind();
}

void DevServer::stop()
{
    // The gates go first: a held request would otherwise keep its worker, and with it the end of
    // run, waiting for up to ten minutes. A running delay is not cut short.
    faultGates_.shutDown();
    http_->stop();
}

} // namespace devserver
