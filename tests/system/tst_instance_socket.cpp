// The running program on a desktop that gives no runtime folder (no XDG_RUNTIME_DIR): the socket
// that second starts and the remote control reach it through is in a private folder of its own,
// nothing of it is in the temporary folder, and a second start and --show still find it.
//
// Run inside scripts/with-testenv.sh (X server, D-Bus session, keyring).

#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "host_under_test.h"
#include "recording_notification_server.h"
#include "system_walk.h"
#include "test_devserver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::SystemWalk;

namespace {
// The sockets under @p folder, however deep.
QStringList socketsUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            found << path;
    }
    return found;
}
} // namespace

class InstanceSocketTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_walk.host.stop(); }
    void foundWithoutARuntimeFolder();

private:
    SystemWalk m_walk;
    QTemporaryDir m_temp;
    QProcessEnvironment m_env;
};

void InstanceSocketTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop())
        QSKIP(why);
    const QString missing = m_walk.prepare();
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    QVERIFY(m_temp.isValid());
    m_env = HostUnderTest::environment(m_walk.devserver.origin());
    m_env.remove(u"XDG_RUNTIME_DIR"_s);
    m_env.insert(u"TMPDIR"_s, m_temp.path());
}

void InstanceSocketTest::foundWithoutARuntimeFolder()
{
    QVERIFY2(m_walk.host.start(m_env), m_walk.host.log().constData());

    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QStringList sockets = socketsUnder(cache);
    QCOMPARE(sockets.size(), 1);
    struct stat folder = {};
    QVERIFY(::lstat(QFile::encodeName(QFileInfo(sockets.constFirst()).absolutePath()).constData(), &folder) ==
            0);
    QVERIFY(S_ISDIR(folder.st_mode));
    QCOMPARE(folder.st_uid, ::getuid());
    QCOMPARE(folder.st_mode & 07777, mode_t(0700));
    QCOMPARE(socketsUnder(m_temp.path()), QStringList());

    const HostUnderTest::SecondRun shown =
        HostUnderTest::runSecond(m_env, {u"--show"_s}, HostUnderTest::StepTimeout);
    QVERIFY(shown.ended);
    QCOMPARE(shown.status, 0);
    QCOMPARE(shown.out, u"The window is shown."_s);
    // A plain second start hands over and ends.
    const HostUnderTest::SecondRun second = HostUnderTest::runSecond(m_env, {}, HostUnderTest::StepTimeout);
    QVERIFY(second.ended);
    QCOMPARE(second.status, 0);
    QVERIFY(m_walk.host.isRunning());
    QCOMPARE(socketsUnder(m_temp.path()), QStringList());
}

QTEST_MAIN(InstanceSocketTest)
#include "tst_instance_socket.moc"
