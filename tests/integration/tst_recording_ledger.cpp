// The list of recordings and what became of them, on a real SQLite database that another
// process may hold: changes never wait for the disk, land in order once it lets go, and a
// restart reads back exactly what was written.

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFuture>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "database_lock.h"
#include "recording_ledger.h"
#include "storage.h"

using namespace Qt::StringLiterals;
using namespace voxaly;
using voxaly::test::DatabaseLock;

namespace {

constexpr int kLandTimeout = 30000;

RecordingLedger &ledger()
{
    return RecordingLedger::instance();
}

/// The row of @p file as the database holds it: "owner|seconds|note|settled|failure", or
/// nothing.
QString storedRow(const QString &file)
{
    QSqlQuery query(Storage::database());
    query.prepare(u"SELECT owner, duration_s, note_id, settled, failure FROM recordings WHERE file = ?"_s);
    query.addBindValue(file);
    if (!query.exec() || !query.next())
        return {};
    QStringList values;
    for (int i = 0; i < 5; ++i)
        values << query.value(i).toString();
    return values.join(u'|');
}

bool landed(const QFuture<bool> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, kLandTimeout) && future.result();
}

/// The end of the process as far as the ledger is concerned, and the next start reading it.
bool restart()
{
    ledger().abandon();
    Storage::close();
    QSignalSpy read(&ledger(), &RecordingLedger::loaded);
    ledger().startLoading();
    return ledger().isLoaded() || read.wait(kLandTimeout);
}

} // namespace

class RecordingLedgerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void changesWaitForALockedDatabaseWithoutStallingTheCaller();
    void aRestartReadsWhatWasWritten();
    void changesMadeWhileReadingWin();
    void ownersHandedOnBeforeReadingStillChange();
    void changesOfUnknownRowsChangeNothing();
    void aRecordingOfNoOneIsKeptAndHoldsUpNothing();

private:
    QTemporaryDir m_home;
    int m_folder = 0;
};

void RecordingLedgerTest::initTestCase()
{
    QVERIFY(m_home.isValid());
}

void RecordingLedgerTest::init()
{
    // A database of each case's own.
    ledger().abandon();
    Storage::close();
    qputenv("XDG_DATA_HOME", m_home.filePath(QString::number(++m_folder)).toUtf8());
    QVERIFY(restart());
}

void RecordingLedgerTest::changesWaitForALockedDatabaseWithoutStallingTheCaller()
{
    DatabaseLock other;
    QVERIFY(other.lock());
    // The first row and every tick after it, while the database stays locked.
    const QFuture<bool> first = ledger().begin(u"record_1.m4a"_s, u"u1"_s, 1000);
    QFuture<bool> last;
    for (int second = 1; second <= 5; ++second)
        last = ledger().setDuration(u"record_1.m4a"_s, second);
    const QFuture<bool> other2 = ledger().begin(u"record_2.m4a"_s, u"u1"_s, 2000);
    // Handed back before anything reached the disk, and read back as changed.
    QVERIFY(!first.isFinished());
    QVERIFY(!last.isFinished());
    QCOMPARE(ledger().entry(u"record_1.m4a"_s)->durationSeconds, 5);
    QCOMPARE(ledger().entriesOf(u"u1"_s).size(), size_t(2));
    QVERIFY(ledger().pendingCount() > 0);

    other.release();
    QVERIFY(landed(first));
    QVERIFY(landed(last));
    QVERIFY(landed(other2));
    QCOMPARE(storedRow(u"record_1.m4a"_s), u"u1|5||0|"_s);
    QCOMPARE(storedRow(u"record_2.m4a"_s), u"u1|0||0|"_s);
    QVERIFY(QCoro::waitFor(ledger().flushed(std::chrono::seconds(1))));
}

void RecordingLedgerTest::aRestartReadsWhatWasWritten()
{
    ledger().begin(u"record_1.m4a"_s, u"u1"_s, 1000);
    ledger().setDuration(u"record_1.m4a"_s, 12);
    ledger().setFormat(u"record_1.m4a"_s, Json{{"_id", "f1"}});
    ledger().linkNote(u"record_1.m4a"_s, u"n1"_s);
    ledger().begin(u"record_2.m4a"_s, u"u2"_s, 2000);
    ledger().setFailure(u"record_2.m4a"_s, u"Audio file is too large."_s);
    ledger().begin(u"record_3.m4a"_s, u"u1"_s, 500);
    ledger().forget(u"record_3.m4a"_s);
    QVERIFY(QCoro::waitFor(ledger().flushed(std::chrono::milliseconds(kLandTimeout))));

    QVERIFY(restart());
    const std::vector<RecordingLedger::Entry> mine = ledger().entriesOf(u"u1"_s);
    QCOMPARE(mine.size(), size_t(1));
    QCOMPARE(mine.front().file, u"record_1.m4a"_s);
    QCOMPARE(mine.front().createdMs, 1000);
    QCOMPARE(mine.front().durationSeconds, 12);
    QCOMPARE(mine.front().format->value("_id", ""), "f1");
    QCOMPARE(mine.front().noteId, u"n1"_s);
    QVERIFY(!mine.front().settled);
    QCOMPARE(ledger().entry(u"record_2.m4a"_s)->failure, u"Audio file is too large."_s);
    QVERIFY(!ledger().entry(u"record_3.m4a"_s));
}

void RecordingLedgerTest::changesMadeWhileReadingWin()
{
    ledger().begin(u"record_1.m4a"_s, u"u1"_s, 1000);
    ledger().begin(u"record_2.m4a"_s, u"u1"_s, 2000);
    QVERIFY(QCoro::waitFor(ledger().flushed(std::chrono::milliseconds(kLandTimeout))));

    // Changed and removed before the stored rows are read: what was read is older.
    ledger().abandon();
    Storage::close();
    QSignalSpy read(&ledger(), &RecordingLedger::loaded);
    ledger().begin(u"record_1.m4a"_s, u"u1"_s, 1500);
    ledger().forget(u"record_2.m4a"_s);
    QVERIFY(!ledger().isLoaded());
    QVERIFY(read.wait(kLandTimeout));
    const std::vector<RecordingLedger::Entry> rows = ledger().entriesOf(u"u1"_s);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows.front().createdMs, 1500);

    QVERIFY(QCoro::waitFor(ledger().flushed(std::chrono::milliseconds(kLandTimeout))));
    QVERIFY(restart());
    QCOMPARE(ledger().entriesOf(u"u1"_s).size(), size_t(1));
    QVERIFY(!ledger().entry(u"record_2.m4a"_s));
}

void RecordingLedgerTest::ownersHandedOnBeforeReadingStillChange()
{
    ledger().begin(u"record_1.m4a"_s, u"session:s1"_s, 1000);
    QVERIFY(QCoro::waitFor(ledger().flushed(std::chrono::milliseconds(kLandTimeout))));
    ledger().abandon();
    Storage::close();
    QSignalSpy read(&ledger(), &RecordingLedger::loaded);
    ledger().transferOwner(u"session:s1"_s, u"u1"_s);
    QVERIFY(read.wait(kLandTimeout));
    QCOMPARE(ledger().entriesOf(u"u1"_s).size(), size_t(1));
    QVERIFY(QCoro::waitFor(ledger().flushed(std::chrono::milliseconds(kLandTimeout))));
    QCOMPARE(storedRow(u"record_1.m4a"_s), u"u1|0||0|"_s);
}

void RecordingLedgerTest::changesOfUnknownRowsChangeNothing()
{
    const QFuture<bool> change = ledger().setDuration(u"record_9.m4a"_s, 3);
    QVERIFY(change.isFinished());
    QVERIFY(!change.result());
    QVERIFY(!ledger().entry(u"record_9.m4a"_s));
    // Names that lead out of the recordings folder are never listed.
    QVERIFY(!ledger().begin(u"../record.m4a"_s, u"u1"_s, 1).result());
    QVERIFY(ledger().entriesOf(u"u1"_s).empty());
}

void RecordingLedgerTest::aRecordingOfNoOneIsKeptAndHoldsUpNothing()
{
    // Nobody was signed in when it began.
    const QFuture<bool> nobodys = ledger().begin(u"record_1.m4a"_s, QString(), 1000);
    const QFuture<bool> ticked = ledger().setDuration(u"record_1.m4a"_s, 3);
    const QFuture<bool> next = ledger().begin(u"record_2.m4a"_s, u"u1"_s, 2000);
    QVERIFY(landed(nobodys));
    QVERIFY(landed(ticked));
    QVERIFY(landed(next));
    QCOMPARE(storedRow(u"record_1.m4a"_s), u"|3||0|"_s);

    QVERIFY(restart());
    QVERIFY(ledger().entry(u"record_1.m4a"_s));
    QCOMPARE(ledger().entry(u"record_1.m4a"_s)->durationSeconds, 3);
    // Still no one's: no user gets it.
    const std::vector<RecordingLedger::Entry> mine = ledger().entriesOf(u"u1"_s);
    QCOMPARE(mine.size(), size_t(1));
    QCOMPARE(mine.front().file, u"record_2.m4a"_s);
}

QTEST_GUILESS_MAIN(RecordingLedgerTest)
#include "tst_recording_ledger.moc"
