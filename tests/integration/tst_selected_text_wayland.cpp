// The selected text under Wayland: the test runs as a client of a real compositor (weston,
// drawn inside the test desktop's X server), whose X display stays reachable as XWayland's is
// on a Wayland desktop. No keystroke may be sent from there: an X terminal with the focus
// would get it. Run inside scripts/with-testenv.sh.

#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QCoroTimer>
#include <QFile>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "selected_text.h"
#include "system_steps.h"
#include "watched_terminal.h"

using namespace Qt::StringLiterals;
using namespace voxaly;
using voxaly::test::waitUntil;
using voxaly::test::WatchedTerminal;

class SelectedTextWaylandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName().startsWith(u"wayland"_s),
                 qPrintable(QGuiApplication::platformName()));
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
    }

    // Nothing is typed into the focused X terminal; what is selected there is read from the X
    // server's primary selection, which a Wayland desktop's compositor keeps in step with its own.
    void noKeystrokeReachesAnXTerminal()
    {
        WatchedTerminal terminal;
        QVERIFY(terminal.start(u"PELICAN harbour lights"_s));
        QVERIFY(terminal.doubleClickWord(9));

        const SelectedText selection = voxaly::test::captureSelectedText();
        QVERIFY(terminal.typeLine(u"after"_s));
        QVERIFY(waitUntil([&] { return terminal.record().contains(u"GOT after"_s); }));
        QCOMPARE(terminal.record(), QStringList{u"GOT after"_s});
        QCOMPARE(selection.text, u"harbour"_s);
    }
};

// The compositor has to be up before the application picks its platform.
int main(int argc, char **argv)
{
    const QByteArray socket = "voxaly-test-" + QByteArray::number(getpid());
    const QByteArray socketArgument = "--socket=" + socket;
    const pid_t compositor = fork();
    if (compositor == 0) {
        // Its log would bury the test's.
        const QByteArray log = qgetenv("XDG_RUNTIME_DIR") + "/weston.log";
        const int fd = open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
        }
        execlp("weston", "weston", "--backend=x11-backend.so", "--width=640", "--height=400",
               socketArgument.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    const QString path = qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + QString::fromLatin1(socket);
    for (int i = 0; i < 300 && !QFile::exists(path); ++i)
        usleep(100 * 1000);
    qputenv("WAYLAND_DISPLAY", socket);
    qputenv("QT_QPA_PLATFORM", "wayland");
    int status = 1;
    {
        QApplication app(argc, argv);
        SelectedTextWaylandTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    kill(compositor, SIGTERM);
    waitpid(compositor, nullptr, 0);
    return status;
}

#include "tst_selected_text_wayland.moc"
