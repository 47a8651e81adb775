// voxaly-devserver: the local development service the desktop app and its tests talk to.

#include "format_catalogue.h"
#include "server.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

constexpr const char *usage =
    "Usage: voxaly-devserver --port N --data-dir DIR [--test-faults] [--extra-formats N]\n"
    "\n"
    "Local development service for the Voxaly desktop app, on 127.0.0.1.\n"
    "\n"
    "  --port N        port to listen on; 0 picks a free port\n"
    "  --data-dir DIR  folder for users, sessions and uploaded files (created if missing)\n"
    "  --test-faults   honour the X-Test-Fault header and the /test/ routes (tests only)\n"
    "  --extra-formats N  add N generated formats in 250 categories to the catalogue\n"
    "  --help          show this text\n"
    "\n"
    "The first line on standard output is \"listening on http://127.0.0.1:PORT/\".\n"
    "REST API under /v1/, web application under /app/, website under /site.\n"
    "VOXALY_DEVSERVER_MODEL_DIR overrides the pocketsphinx en-us model folder.\n"
    "VOXALY_DEVSERVER_WEB_CODE_SECONDS (with --test-faults) shortens the web codes' 60 s life.\n";

// Returns the exit code instead of exiting, so main can write "return fail(...)". Code 2 means bad
// arguments or settings; failures while starting or running give 1.
int fail(const std::string &message)
{
    std::cerr << "voxaly-devserver: " << message << "\n\n" << usage;
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // -1 stands for "not given", because 0 is a valid choice that asks for a free port.
    int port = -1;
    std::string dataDir;
    bool testFaults = false;
    long extraFormats = 0;
    // Options with a value take the next argument through ++i. When that argument is missing, the
    // i + 1 test fails and the option falls through to the last branch, which reports it as
    // incomplete.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return 0;
        }
        if (arg == "--test-faults") {
            testFaults = true;
        } else if (arg == "--port" && i + 1 < argc) {
            const std::string value = argv[++i];
            char *end = nullptr;
            const long parsed = std::strtol(value.c_str(), &end, 10);
            // The end pointer rejects trailing text such as "80x". The empty string needs its own
            // test, since strtol reads it as 0 with nothing left over. Numbers too large for long
            // are clamped by strtol and then fail the range test.
            if (value.empty() || *end != '\0' || parsed < 0 || parsed > 65535)
                return fail("--port needs a number from 0 to 65535");
            port = static_cast<int>(parsed);
        } else if (arg == "--extra-formats" && i + 1 < argc) {
            const std::string value = argv[++i];
            char *end = nullptr;
            extraFormats = std::strtol(value.c_str(), &end, 10);
            // Negative values must stop here, because the later cast to size_t would turn them
            // into huge counts. The upper bound also keeps generated indexes within six hex
            // digits.
            if (value.empty() || *end != '\0' || extraFormats < 0 || extraFormats > 1000000)
                return fail("--extra-formats needs a number from 0 to 1000000");
        } else if (arg == "--data-dir" && i + 1 < argc) {
            dataDir = argv[++i];
        } else {
            return fail("unknown or incomplete option: " + arg);
        }
    }
    if (port < 0)
        return fail("--port is required");
    if (dataDir.empty())
        return fail("--data-dir is required");

    // Before the server's threads first read the catalogue.
    devserver::FormatCatalogue::addGeneratedFormats(static_cast<std::size_t>(extraFormats));

    // A client that hangs up mid-answer (or a dropped connection) must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM are taken by one thread of ours, so the server stops cleanly.
    sigset_t stopSignals;
    // A new thread inherits the signal mask of its creator, so the block must come before any
    // thread starts. Otherwise a thread with the signals unblocked could receive one and end the
    // process by default action.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const char *modelOverride = std::getenv("VOXALY_DEVSERVER_MODEL_DIR");
    devserver::ServerOptions options;
    options.dataDir = dataDir;
    options.testFaults = testFaults;
    // A variable that is set but empty counts as unset.
    options.speechModelDir = modelOverride && *modelOverride ? modelOverride : VOXALY_SPHINX_MODEL_DIR;
    // Tests shorten the web codes' life to see them expire without waiting a minute.
    const char *codeLifetime = std::getenv("VOXALY_DEVSERVER_WEB_CODE_SECONDS");
    // Without --test-faults the variable is not even parsed, so a malformed value causes no error
    // then.
    if (testFaults && codeLifetime && *codeLifetime) {
        char *end = nullptr;
        const long seconds = std::strtol(codeLifetime, &end, 10);
        if (*end != '\0' || seconds < 1 || seconds > 3600)
            return fail("VOXALY_DEVSERVER_WEB_CODE_SECONDS needs a number from 1 to 3600");
        options.webCodeLifetime = std::chrono::seconds(seconds);
    }

    try {
        // An existing folder is fine; a failure throws and ends in the catch below with exit code
        // 1.
        std::filesystem::create_directories(options.dataDir);
        devserver::DevServer server(options);
        // The port actually bound, which differs from the requested one when that was 0.
        const int bound = server.bind(port);
        if (bound <= 0) {
            std::cerr << "voxaly-devserver: cannot listen on 127.0.0.1:" << port << std::endl;
            return 1;
        }
        std::thread signalWaiter([&server, stopSignals] {
            int received = 0;
            sigwait(&stopSignals, &received);
            server.stop();
        });
        // If run() returns without a signal, this thread is still blocked in sigwait. Destroying a
        // joinable std::thread would terminate the process, so it is detached.
        signalWaiter.detach();

        // Printed only once the port is bound, with the real number. std::endl flushes, so a
        // parent process reading through a pipe gets the line at once; the fault notice goes to
        // standard error to leave this output alone.
        std::cout << "listening on http://127.0.0.1:" << bound << "/" << std::endl;
        if (testFaults)
            std::cerr << "fault injection is on (X-Test-Fault header, /test/ routes)" << std::endl;
        const bool ok = server.run();
        return ok ? 0 : 1;
    } catch (const std::exception &error) {
        std::cerr << "voxaly-devserver: " << error.what() << std::endl;
        return 1;
    }
}
