// What `cmake --install` puts under a prefix is a program that runs on its own: the host finds
// its library and the encoder inside the prefix, not in the build tree, the desktop entry
// starts that installed program for the sign-in scheme, and the program reaches its first
// screen.
//
// Run inside scripts/with-testenv.sh (X server, window manager, D-Bus session, keyring).

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "host_under_test.h"
#include "platform/secure_store.h"
#include "recording_notification_server.h"
#include "service/preference_store.h"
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
    QSettings entry(installed(u"share/applications/voxaly-desktop-companion.desktop"_s),
                    QSettings::IniFormat);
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

QTEST_MAIN(InstallTest)
#include "tst_install.moc"
