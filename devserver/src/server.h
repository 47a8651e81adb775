#pragma once

#include "fault_injection.h"
#include "speech_recognizer.h"
#include "user_store.h"
#include "web_codes.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace httplib {
class Server;
}

namespace devserver {

struct ServerOptions
{
    std::filesystem::path dataDir;
    bool testFaults = false;
    std::filesystem::path speechModelDir;
    /// How long a code from POST /v1/auth/web-code stays good.
    std::chrono::seconds webCodeLifetime{60};
};

/// The local development service: REST API under /v1/, web application under /app/, website
/// under /site, and (with test faults on) the test routes under /test/.
class DevServer
{
public:
    explicit DevServer(ServerOptions options);
    ~DevServer();
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    /// Binds to 127.0.0.1; port 0 picks a free one. Returns the port, or -1 on failure.
    int bind(int port);
    /// Serves until stop() is called.
    bool run();
    void stop();

private:
    class Routes;

    ServerOptions options_;
    std::unique_ptr<httplib::Server> http_;
    UserStore users_;
    SpeechRecognizer recognizer_;
    FaultRules faultRules_;
    FaultGates faultGates_;
    WebCodes webCodes_;
    std::unique_ptr<Routes> routes_;
};

} // namespace devserver
