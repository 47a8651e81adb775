#include "app_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QDir>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app_settings.h"
#include "app_translation.h"
#include "common_dialog.h"
#include "controller_registry.h"
#include "image_cache.h"
#include "logging.h"
#include "network_http.h"
#include "note_store.h"
#include "notification_service.h"
#include "preferences_util.h"
#include "push_messaging.h"
#include "qt_window_facility.h"
#include "recorder_controller.h"
#include "recording_ledger.h"
#include "remote_control.h"
#include "render_backend.h"
#include "shortcut_controller.h"
#include "single_instance.h"
#include "storage.h"
#include "task.h"
#include "theme_controller.h"
#include "tray_facility.h"
#include "voxaly_desktop_app.h"
#include "web_auth.h"
#include "window_geometry.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
const QString kTitle = u"Voxaly Desktop Companion"_s;
const QString kScheme = u"voxaly-desktop"_s;
// After the first frame, by when what start-up set going has settled.
constexpr int kSettledMs = 1000;

class MyWindowListener : public WindowListener
{
public:
    void onWindowClose() override { detach(WindowFacility::instance().minimize()); }
    void onWindowMinimize() override {}
};

class WindowActivationListener : public WindowListener
{
public:
    void onWindowFocus() override
    {
        auto &window = WindowFacility::instance();
        if (window.isVisible())
            return; // already shown: re-showing would only fight the window manager
        detach(window.show());
        detach(window.focus());
    }
};

void setupActivationListener()
{
    WindowFacility::instance().addListener(std::make_shared<WindowActivationListener>());
}

QCoro::Task<> backgroundMessageHandler(QVariantMap)
{
    co_return;
}

// A mistyped service address must not quietly become the default: the user would only see
// connection failures with no hint why.
void showRefusedAddresses()
{
    const QString message = AppSettings::instance().refusalMessage();
    if (message.isEmpty())
        return;
    CommonDialog::Options options;
    options.keepAcrossScreens = true;
    detach(CommonDialog::show(AppTranslation::instance().tr(u"got_it"_s), message, {},
                              u"Service address not used"_s, std::move(options)));
}

/// For the benchmarks: prints "@p what at T ms" on stderr for the first frame, or every one.
/// The monotonic clock is shared with the process that started us.
void reportFrames(QQuickWindow *window, const QString &what, bool onlyFirst)
{
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [once, what = what.toUtf8(), onlyFirst] {
            if (onlyFirst)
                QObject::disconnect(*once);
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(stderr, "%s at %.3f ms\n", what.constData(),
                         std::chrono::duration<double, std::milli>(now).count());
        },
        Qt::DirectConnection);
}

QCoro::Task<> windowReady()
{
    auto &window = WindowFacility::instance();
    co_await window.show();
    co_await window.focus();
    co_await window.setHasShadow(false);
    co_await window.setResizable(true);
    co_await window.setMovable(true);
    co_await window.setAlwaysOnTop(false);
    window.addListener(std::make_shared<MyWindowListener>());
    setupActivationListener();
}

/// Hands back to the system what start-up allocated and freed (the engine's compilation
/// scratch, the fonts' parsing, the graphics driver's shader compiler): the allocator would keep
/// it, resident, for the process's whole life.
void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

/// Runs @p start once @p window's first frame is on screen, or after a while without one. What
/// the first screen does not show (the global shortcuts, the tray, the recorder) waits for it;
/// a remote-control command that comes sooner starts what it needs itself.
void afterFirstFrame(QQuickWindow *window, std::function<void()> start)
{
    constexpr int kLatestMs = 500;
    auto pending = std::make_shared<std::function<void()>>(std::move(start));
    auto frame = std::make_shared<QMetaObject::Connection>();
    auto runOnce = [pending, frame] {
        QObject::disconnect(*frame);
        if (auto run = std::exchange(*pending, nullptr))
            run();
    };
    // Swapped on the render thread: the start follows on this one, after the frame.
    *frame = QObject::connect(window, &QQuickWindow::frameSwapped, qApp, runOnce, Qt::QueuedConnection);
    QTimer::singleShot(kLatestMs, qApp, runOnce);
}
} // namespace

AppMain::AppMain() = default;
AppMain::~AppMain()
{
    // The process is ending. Tearing the scene down after the event loop has stopped crashes
    // inside Qt Quick's hover handling (Qt 6.4), and there is nothing left to save, so the
    // engine and its window are left to the operating system.
    (void)m_engine.release();
}

std::optional<int> AppMain::handleCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Records speech, turns it into notes through the voice-note service and keeps them on this computer."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption api(u"api-base-url"_s, u"The service's API origin followed by v1/."_s, u"URL"_s);
    const QCommandLineOption web(u"web-app-url"_s, u"The web application's origin."_s, u"URL"_s);
    const QCommandLineOption site(u"website-url"_s, u"The product website's origin."_s, u"URL"_s);
    parser.addOptions({api, web, site});
    parser.addOptions(RemoteControl::options());
    parser.addPositionalArgument(u"URL"_s, u"A voxaly-desktop: address to hand to the running instance."_s,
                                 u"[URL]"_s);
    parser.process(arguments); // --help and --version print and exit here

    AppSettings::instance().load({parser.value(api), parser.value(web), parser.value(site)});

    m_instance = std::make_unique<SingleInstance>();
    std::optional<QStringList> command;
    try {
        command = RemoteControl::commandOf(parser);
    } catch (const std::invalid_argument &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    if (command)
        return askRunningInstance(*command);
    if (!m_instance->acquire(parser.positionalArguments()))
        return 0;
    m_instance->setHandler([this](QStringList arguments) -> QCoro::Task<QStringList> {
        if (RemoteControl::isCommand(arguments)) {
            const RemoteControl::Reply reply = co_await RemoteControl::perform(std::move(arguments));
            co_return reply.toList();
        }
        onMessage(arguments);
        co_return QStringList();
    });
    connect(this, &AppMain::callbackUrlReceived, this,
            [](const QString &url) { WebAuthSession::instance().handleCallback(url); });
    for (const QString &arg : parser.positionalArguments()) {
        if (arg.startsWith(kScheme + u':'))
            qCInfo(lcCore) << "Ignoring a callback address given at start: no sign-in is waiting";
    }
    return std::nullopt;
}

int AppMain::askRunningInstance(const QStringList &command)
{
    // Long enough for a keyring that asks to be unlocked and a microphone slow to open: the
    // answer comes once the action has happened (a stop's upload is not waited for).
    constexpr int kAnswerTimeoutMs = 30000;
    const std::optional<QStringList> answer = m_instance->ask(command, kAnswerTimeoutMs);
    if (!answer) {
        std::fprintf(stderr, "%s is not running. Start it first, then try again.\n", qPrintable(kTitle));
        return 1;
    }
    const RemoteControl::Reply reply = RemoteControl::Reply::fromList(*answer);
    std::fprintf(reply.ok ? stdout : stderr, "%s\n", qPrintable(reply.message));
    return reply.ok ? 0 : 1;
}

void AppMain::onMessage(const QStringList &arguments)
{
    bool handled = false;
    for (const QString &arg : arguments) {
        if (arg.startsWith(kScheme + u':')) {
            Q_EMIT callbackUrlReceived(arg);
            handled = true;
        }
    }
    if (!handled) {
        // A second start brings the running window forward.
        detach(WindowFacility::instance().show());
        detach(WindowFacility::instance().focus());
    }
}

void AppMain::start()
{
    detach(main());
}

QCoro::Task<> AppMain::main()
{
    std::optional<QString> failure;
    try {
        // The root view compiles on the engine's loader thread (its imports load Qt Quick's
        // controls and layouts) while this one opens the database, asks the keyring and makes
        // the window: the first frame would otherwise wait for the one, then the other.
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(u"qrc:/"_s);
        m_engine->setNetworkAccessManagerFactory(&m_imageCache);
        prepareView(QUrl(u"qrc:/Voxaly/Shell/RootView.qml"_s));

        // 0. The database: a program that cannot keep what it records must not pretend to run.
        Storage::open();

        // The keyring and the desktop's colour scheme answer while the QML below loads; the
        // steps that need the session token share this one read.
        QCoro::Task<std::optional<QString>> readToken = PreferencesUtil::getUserToken();
        ThemeController::global();

        // 1. The toolkit: the one window, hidden until it is ready.
        QQuickWindow::setDefaultAlphaBuffer(false);
        // Glyphs drawn at their size on screen, as the software renderer draws them: under
        // OpenGL Qt Quick would first compute a distance field of each glyph (the first frame
        // waits for it) and keep larger glyph textures.
        QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
        RenderBackend::choose();
        // The fonts are parsed on another core while the window loads; the first screen waits
        // for them. Started after the engine, whose making would otherwise wait for the worker.
        QFuture<void> fontsAdded = QtConcurrent::run([] {
            const QDir fonts(u":/assets/fonts"_s);
            for (const QString &file : fonts.entryList({u"*.ttf"_s}))
                QFontDatabase::addApplicationFont(fonts.filePath(file));
        });
        m_engine->load(QUrl(u"qrc:/Voxaly/Shell/Main.qml"_s));
        auto *window = m_engine->rootObjects().isEmpty()
                           ? nullptr
                           : qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        if (!window)
            throw std::runtime_error("The main window could not be created");
        if (qEnvironmentVariableIntValue("VOXALY_REPORT_FIRST_FRAME") == 1)
            reportFrames(window, u"first frame"_s, true);
        // For the idle benchmark: every frame, to count them while a list scrolls.
        if (qEnvironmentVariableIntValue("VOXALY_REPORT_FRAMES") == 1)
            reportFrames(window, u"frame"_s, false);
        // From then on the global shortcuts work, whichever screen comes first.
        afterFirstFrame(window, [this] {
            m_preparedViews.clear();
            ShortcutController::global();
            RecorderController::global();
            QTimer::singleShot(kSettledMs, qApp, releaseFreedMemory);
        });
        WindowFacility::install(std::make_unique<QtWindowFacility>(window));
        m_geometry = std::make_unique<WindowGeometry>(window);

        // 2. The stored choices and the desktop's colour scheme, before the first screen shows.
        co_await ThemeController::global()->loadTheme();
        co_await PushMessaging::initialize();
        co_await AppTranslation::instance().loadJson();
        showRefusedAddresses();
        const std::optional<QString> token = co_await std::move(readToken);
        NetworkHttp::instance().setDynamicHeader(token);
        co_await fontsAdded;
        PushMessaging::onBackgroundMessage(backgroundMessageHandler);
        auto &facility = WindowFacility::instance();
        co_await facility.ensureInitialized();
        co_await facility.setPreventClose(true);
        WindowOptions options;
        options.size = QSize(400, 560);
        options.minimumSize = QSize(400, 560);
        options.geometry = WindowGeometry::restorable().value_or(QRect());
        options.center = true;
        options.backgroundColor = QColor(220, 38, 38);
        options.skipTaskbar = false;
        options.title = kTitle;
        detach(facility.waitUntilReadyToShow(options, windowReady));
        VoxalyDesktopApp::instance().start(token);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure)
        co_await failStart(*failure);
}

void AppMain::prepareView(const QUrl &url)
{
    m_preparedViews.push_back(
        std::make_unique<QQmlComponent>(m_engine.get(), url, QQmlComponent::Asynchronous));
}

QCoro::Task<> AppMain::failStart(QString reason)
{
    qCCritical(lcCore).noquote() << "Start-up failed:" << reason;
    std::fprintf(stderr, "%s could not start: %s\n", qPrintable(kTitle), qPrintable(reason));
    // Held on, the socket would make every later start hand over to a process that shows
    // nothing and exit as if all were well.
    m_instance.reset();
    // Started from a menu or at login, the error output is read by no one.
    if (!QGuiApplication::platformName().isEmpty() && QGuiApplication::platformName() != u"offscreen"_s) {
        auto told = NotificationService::inform(kTitle + u" could not start"_s, reason);
        co_await told;
    }
    // From the loop: a failure before the loop runs would otherwise be forgotten by exec().
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

} // namespace voxaly
