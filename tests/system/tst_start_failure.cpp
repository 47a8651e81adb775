// A start that fails after the program has become the running instance, as a user meets it: a
// database that is not one, a data folder that is a file. The program says why on its error
// output and in a notification, ends with a failure status and lets go of the instance socket,
// so that the next start, once the cause is gone, really starts instead of handing over to an
// invisible process. A database another program holds locked is no such failure.
//
// Run inside scripts/with-testenv.sh (X server, D-Bus session, keyring).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include "database_lock.h"
#include "host_under_test.h"
#include "recording_notification_server.h"
#include "storage.h"
#include "system_walk.h"
#include "test_devserver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::SystemWalk;

namespace {
enum class Fault { NotADatabase, DataFolderIsAFile };

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
} // namespace

Q_DECLARE_METATYPE(Fault)

class StartFailureTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void failedStartEndsAndLetsTheNextStart_data();
    void failedStartEndsAndLetsTheNextStart();
    void databaseHeldByAnotherProgramIsNoFailure();

private:
    SystemWalk m_walk;
};

void StartFailureTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop())
        QSKIP(why);
    const QString missing = m_walk.prepare();
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
}

void StartFailureTest::cleanup()
{
    m_walk.host.stop();
}

void StartFailureTest::failedStartEndsAndLetsTheNextStart_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("database is not a database") << Fault::NotADatabase << u"file is not a database"_s;
    QTest::newRow("data folder is a file") << Fault::DataFolderIsAFile << u"unable to open database file"_s;
}

void StartFailureTest::failedStartEndsAndLetsTheNextStart()
{
    QFETCH(Fault, fault);
    QFETCH(QString, reason);
    const QString folder = dataFolder();
    QVERIFY(QDir(folder).removeRecursively());
    const QString broken = fault == Fault::NotADatabase ? folder + u"/voxaly.sqlite"_s : folder;
    QVERIFY(QDir().mkpath(fault == Fault::NotADatabase ? folder : QFileInfo(folder).absolutePath()));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // What a disk fault or a stray copy leaves: no SQLite header, only bytes.
    QVERIFY(file.write(QByteArray(8192, '\x5a')) == 8192);
    file.close();
    m_walk.notifications.calls.clear();

    const HostUnderTest::SecondRun failing =
        HostUnderTest::runSecond(HostUnderTest::environment(m_walk.devserver.origin()), {});
    QVERIFY2(failing.ended, "the program went on running after its start failed");
    // Ended by itself (-1 would be a crash), with a failure status.
    QVERIFY2(failing.status > 0, qPrintable(QString::number(failing.status)));
    const QString &err = failing.err;
    QVERIFY2(err.contains(u"Voxaly Desktop Companion could not start: "_s), qPrintable(err));
    QVERIFY2(err.contains(reason), qPrintable(err));
    QVERIFY2(err.contains(broken), qPrintable(err));
    QStringList titles;
    bool toldWhy = false;
    for (const auto &call : std::as_const(m_walk.notifications.calls)) {
        titles << call.summary;
        toldWhy = toldWhy || (call.summary == u"Voxaly Desktop Companion could not start"_s &&
                              call.body.contains(reason));
    }
    QVERIFY2(toldWhy, qPrintable(titles.join(u", "_s)));

    // Once the cause is gone, the next start is the running instance, with its window.
    QVERIFY(QFile::remove(broken));
    QVERIFY2(m_walk.host.start(HostUnderTest::environment(m_walk.devserver.origin())),
             m_walk.host.log().constData());
    QVERIFY(m_walk.host.isRunning());
}

// A backup tool or a second program holding the database's lock makes the program wait, not fail.
void StartFailureTest::databaseHeldByAnotherProgramIsNoFailure()
{
    QVERIFY(QDir(dataFolder()).removeRecursively());
    voxaly::Storage::open();
    voxaly::Storage::close();
    voxaly::test::DatabaseLock lock;
    QVERIFY(lock.lock());
    QVERIFY2(m_walk.host.start(HostUnderTest::environment(m_walk.devserver.origin())),
             m_walk.host.log().constData());
    QVERIFY(!m_walk.host.log().contains("could not start"));
}

QTEST_MAIN(StartFailureTest)
#include "tst_start_failure.moc"
