// What `cmake --install` puts under a prefix is a program that runs on its own: the host finds
// its library and the encoder inside the prefix, not in the build tree, the desktop entry
// starts that installed program for the sign-in scheme and its actions (the dock's menu) reach
// the running program, and the program reaches its first screen.
//
// Run inside scripts/with-testenv.sh (X server, window manager, D-Bus session, keyring).

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "host_under_test.h"
#include "preference_store.h"
#include "recording_notification_server.h"
#include "secure_store.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::waitUntil;

namespace {
const QString kTokenKey = u"userToken"_s;
const QString kHost = u"bin/voxaly-desktop-companion"_s;
const QString kLibDir = QStringLiteral(VOXALY_INSTALL_PRIVATE_LIBDIR);

struct ToolResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

/// Runs a tool to its end with @p env; the installed program must not be helped by the
/// build's library path.
ToolResult runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ToolResult result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QProcessEnvironment withoutLibraryPath(QProcessEnvironment env)
{
    env.remove(u"LD_LIBRARY_PATH"_s);
    env.remove(u"LD_PRELOAD"_s);
    return env;
}

/// The keys of one group of a desktop entry, as written. QSettings would read a semicolon as the
/// start of a comment and a comma as a list.
QMap<QString, QString> entryGroup(const QString &file, const QString &group)
{
    QFile entry(file);
    QMap<QString, QString> keys;
    if (!entry.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QString &line : QString::fromUtf8(entry.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            inGroup = line == u'[' + group + u']';
        else if (const qsizetype eq = line.indexOf(u'='); inGroup && eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

/// Where the dynamic loader finds @p library for @p binary, read from ldd; empty when not found.
QString resolvedPath(const QByteArray &lddOutput, const QString &library)
{
    const QRegularExpression re(u"^\\s*"_s + QRegularExpression::escape(library) + u" => (\\S+)"_s,
                                QRegularExpression::MultilineOption);
    const auto match = re.match(QString::fromLocal8Bit(lddOutput));
    return match.hasMatch() ? QFileInfo(match.captured(1)).canonicalFilePath() : QString();
}
} // namespace

class InstallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void installedFiles_data();
    void installedFiles();
    void librariesResolveInsidePrefix_data();
    void librariesResolveInsidePrefix();
    void desktopEntryStartsInstalledProgram();
    void installedProgramReachesFirstScreen();
    void entryActionsReachRunningProgram_data();
    void entryActionsReachRunningProgram();

private:
    QString installed(const QString &relative) const { return m_prefix.filePath(relative); }

    QTemporaryDir m_prefix;
    QTemporaryDir m_dir;
    HostUnderTest m_host;
    RecordingNotificationServer m_notifications;
};

void InstallTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs the desktop of scripts/with-testenv.sh");
    QVERIFY(m_prefix.isValid());
    QVERIFY(m_dir.isValid());

    const ToolResult install =
        runTool(QStringLiteral(VOXALY_CMAKE_COMMAND),
                {u"--install"_s, QStringLiteral(VOXALY_BINARY_DIR), u"--prefix"_s, m_prefix.path()},
                withoutLibraryPath(QProcessEnvironment::systemEnvironment()));
    QVERIFY2(install.exitCode == 0, install.err.constData());

    m_host.setProgram(installed(kHost));
    const QString missing = m_host.missingPrerequisites({u"ldd"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    QVERIFY(m_notifications.start());
}

void InstallTest::cleanupTestCase()
{
    m_host.stop();
}

void InstallTest::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("host program") << kHost;
    QTest::newRow("library") << kLibDir + u"/libApp.so"_s;
    QTest::newRow("encoder") << kLibDir + u"/voxaly_aac_encoder.so"_s;
    QTest::newRow("tempo renderer") << kLibDir + u"/voxaly_tempo_renderer.so"_s;
    QTest::newRow("desktop entry") << u"share/applications/voxaly-desktop-companion.desktop"_s;
    QTest::newRow("icon") << u"share/icons/hicolor/256x256/apps/voxaly-desktop-companion.png"_s;
    QTest::newRow("scalable icon") << u"share/icons/hicolor/scalable/apps/voxaly-desktop-companion.svg"_s;
}

void InstallTest::installedFiles()
{
    QFETCH(QString, path);
    QVERIFY2(QFileInfo(installed(path)).isFile(), qPrintable(installed(path)));
}

void InstallTest::librariesResolveInsidePrefix_data()
{
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("expected");
    QTest::newRow("host links the installed library") << kHost << u"libApp.so"_s << kLibDir + u"/libApp.so"_s;
    QTest::newRow("encoder's codec libraries are found")
        << kLibDir + u"/voxaly_aac_encoder.so"_s << u"libavcodec.so"_s << QString();
    QTest::newRow("tempo renderer's filter libraries are found")
        << kLibDir + u"/voxaly_tempo_renderer.so"_s << u"libavfilter.so"_s << QString();
}

void InstallTest::librariesResolveInsidePrefix()
{
    QFETCH(QString, binary);
    QFETCH(QString, library);
    QFETCH(QString, expected);

    const ToolResult ldd =
        runTool(u"ldd"_s, {installed(binary)}, withoutLibraryPath(QProcessEnvironment::systemEnvironment()));
    QVERIFY2(ldd.exitCode == 0, ldd.err.constData());
    QVERIFY2(!ldd.out.contains("not found"), ldd.out.constData());
    QVERIFY2(!ldd.out.contains(VOXALY_BINARY_DIR), ldd.out.constData());
    if (expected.isEmpty()) {
        // A system library: found by its versioned name, anywhere but the build tree.
        QVERIFY2(ldd.out.contains(library.toUtf8()), ldd.out.constData());
        return;
    }
    QCOMPARE(resolvedPath(ldd.out, library), QFileInfo(installed(expected)).canonicalFilePath());
}

void InstallTest::desktopEntryStartsInstalledProgram()
{
    const QString file = installed(u"share/applications/voxaly-desktop-companion.desktop"_s);
    const ToolResult valid =
        runTool(u"desktop-file-validate"_s, {file}, QProcessEnvironment::systemEnvironment());
    QVERIFY2(valid.exitCode == 0 && !valid.out.contains("error:"), valid.out.constData());
    QCOMPARE(entryGroup(file, u"Desktop Entry"_s).value(u"Actions"_s), u"Record;Stop;Show;Quit;"_s);
    QSettings entry(file, QSettings::IniFormat);
    entry.beginGroup(u"Desktop Entry"_s);
    QCOMPARE(entry.value(u"Exec"_s).toString(), installed(kHost) + u" %u"_s);
    // QSettings reads a list where the entry ends its value with a separator.
    const QString types = entry.value(u"MimeType"_s).toStringList().join(u';');
    QVERIFY2(types.split(u';').contains(u"x-scheme-handler/voxaly-desktop"_s), qPrintable(types));
}

void InstallTest::installedProgramReachesFirstScreen()
{
    // Signed out, so the first screen is the same whatever earlier tests left behind.
    voxaly::PreferenceStore::remove(kTokenKey);
    QCoro::waitFor(voxaly::SecureStore::remove(kTokenKey));

    // The test desktop's development service; the first screen signed out needs none.
    const QString origin = qEnvironmentVariable("VOXALY_DEVSERVER_URL", u"http://127.0.0.1:9/"_s);
    QProcessEnvironment env = withoutLibraryPath(HostUnderTest::environment(origin));
    // The single-instance socket lives in the temporary folder: keep it to this test.
    env.insert(u"TMPDIR"_s, m_dir.path());
    QVERIFY2(m_host.start(env), m_host.log().constData());
    QVERIFY2(m_host.waitForScreen(u"OnboardingScreen"_s), qPrintable(m_host.describe()));
    QVERIFY2(m_host.waitForNode(u"Next"_s, u"push button"_s), qPrintable(m_host.describe()));

    // What the running program mapped: its library from the prefix, nothing from the build tree.
    QFile maps(u"/proc/%1/maps"_s.arg(m_host.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains(VOXALY_BINARY_DIR "/"), mapped.constData());
    const QString library = QFileInfo(installed(kLibDir + u"/libApp.so"_s)).canonicalFilePath();
    QVERIFY2(mapped.contains(library.toLocal8Bit()), mapped.constData());
    QVERIFY(m_host.isRunning());
}

void InstallTest::entryActionsReachRunningProgram_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("answer");
    // Signed out, recording is refused by the running program itself.
    QTest::newRow("Record") << u"Record"_s << u"--record"_s << 1 << u"Not signed in"_s;
    QTest::newRow("Stop") << u"Stop"_s << u"--stop"_s << 1 << u"Not signed in"_s;
    QTest::newRow("Show") << u"Show"_s << u"--show"_s << 0 << u"The window is shown."_s;
    // Last: the program it reaches ends.
    QTest::newRow("Quit") << u"Quit"_s << u"--quit"_s << 0 << u"Quitting."_s;
}

void InstallTest::entryActionsReachRunningProgram()
{
    QFETCH(QString, action);
    QFETCH(QString, option);
    QFETCH(int, exitCode);
    QFETCH(QString, answer);

    QVERIFY2(m_host.isRunning(), "the installed program started by the test before runs on");
    const QMap<QString, QString> entry = entryGroup(
        installed(u"share/applications/voxaly-desktop-companion.desktop"_s), u"Desktop Action "_s + action);
    QVERIFY(!entry.value(u"Name"_s).isEmpty());
    // The prefix holds no character an Exec line would quote: its words are split as a launcher does.
    const QStringList words = entry.value(u"Exec"_s).split(u' ');
    QCOMPARE(words, (QStringList{installed(kHost), option}));

    const QString origin = qEnvironmentVariable("VOXALY_DEVSERVER_URL", u"http://127.0.0.1:9/"_s);
    QProcessEnvironment env = withoutLibraryPath(HostUnderTest::environment(origin));
    env.insert(u"TMPDIR"_s, m_dir.path()); // where the running program's single-instance socket is
    const ToolResult ran = runTool(words.at(0), words.mid(1), env);
    QCOMPARE(ran.exitCode, exitCode);
    const QString said = QString::fromUtf8(ran.out + ran.err);
    QVERIFY2(said.contains(answer), qPrintable(said));
    if (option == u"--quit"_s)
        QCOMPARE(m_host.waitForExit(), std::optional<int>(0));
    else
        QVERIFY(m_host.isRunning());
}

QTEST_MAIN(InstallTest)
#include "tst_install.moc"
