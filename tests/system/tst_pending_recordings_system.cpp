// Recordings that could not be sent, as a user meets them: made while the service is down,
// cut short by a crash while recording or while sending, refused once, and made by someone
// else on the same computer. Each ends as exactly one note, or waits on its row to be retried.
//
// Run inside scripts/with-testenv.sh (X server, D-Bus session, keyring, PulseAudio).

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "host_under_test.h"
#include "recording_notification_server.h"
#include "system_steps.h"
#include "system_walk.h"
#include "test_devserver.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::AccessibleNode;
using voxaly::test::HostUnderTest;
using voxaly::test::nodesTopFirst;
using voxaly::test::rowActions;
using voxaly::test::shot;
using voxaly::test::SystemWalk;
using voxaly::test::waitUntil;

namespace {
constexpr int kStepTimeout = HostUnderTest::StepTimeout;
// Longer than the first pause before an automatic attempt.
constexpr int kSettleMs = 8000;
const QString kAudioPath = u"/v1/transcript/extension"_s;
const QString kSentence = u"Call the plumber about the kitchen sink on Friday"_s;
} // namespace

class PendingRecordingsSystemTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void serviceDownThenBack();
    void killedWhileRecording();
    void killedWhileSending();
    void anotherUserSeesNone();

private:
    bool startHost();
    /// Waits until the service has answered what the program asks for once signed in, so that
    /// stopping it afterwards only affects what the test does next.
    bool waitForSignedInRequests();
    bool startRecording();
    bool stopRecording();
    /// The status lines of the pending rows showing, top first.
    QStringList pendingRows() const;
    /// Waits until one pending row shows, its status line matching @p status; @p rows holds
    /// what showed last.
    bool waitForOnePendingRow(const QRegularExpression &status, QStringList &rows) const;
    int uploadsSince(qsizetype after);

    SystemWalk m_walk;
};

void PendingRecordingsSystemTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop(SystemWalk::Sound))
        QSKIP(why);
    const QString missing = m_walk.prepare({u"espeak-ng"_s, u"paplay"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    QVERIFY(m_walk.makeSpeech(kSentence));
}

void PendingRecordingsSystemTest::cleanup()
{
    m_walk.host.stop();
    if (!m_walk.devserver.isRunning())
        QVERIFY(m_walk.devserver.restart());
    m_walk.devserver.clearFaults();
}

bool PendingRecordingsSystemTest::startHost()
{
    // The list has loaded once its record button shows.
    return m_walk.startAtNotes(HostUnderTest::environment(m_walk.devserver.origin())) &&
           m_walk.host.waitForNode(u"Start Recording"_s).has_value();
}

bool PendingRecordingsSystemTest::waitForSignedInRequests()
{
    return waitUntil(
        [&] {
            bool profile = false;
            bool formats = false;
            for (const QJsonValue &value : m_walk.devserver.requests()) {
                const QJsonObject request = value.toObject();
                if (request.value(u"status"_s).isNull())
                    continue;
                const QString path = request.value(u"path"_s).toString();
                profile = profile || path == u"/v1/user/get-my-details"_s;
                formats = formats || path == u"/v1/transcript/prompt/secure-list"_s;
            }
            return profile && formats;
        },
        kStepTimeout);
}

bool PendingRecordingsSystemTest::startRecording()
{
    return m_walk.startRecording() && m_walk.speak();
}

bool PendingRecordingsSystemTest::stopRecording()
{
    if (!m_walk.stopRecording())
        return false;
    // Back on the list; a dialog telling how the send went may lie over it.
    const auto backOnTheList = [&] {
        return m_walk.host.findNode(u"Start Recording"_s).has_value() &&
               !m_walk.host.findNode(u"Stop Recording"_s, u"push button"_s).has_value();
    };
    return waitUntil(backOnTheList, SystemWalk::NoteTimeout);
}

QStringList PendingRecordingsSystemTest::pendingRows() const
{
    QStringList statuses;
    for (const AccessibleNode &row : nodesTopFirst(m_walk.host, [](const AccessibleNode &node) {
             return node.role == u"label"_s &&
                    (node.name.contains(u"Not transcribed yet"_s) || node.name.contains(u"Sending…"_s));
         }))
        statuses << row.name;
    return statuses;
}

bool PendingRecordingsSystemTest::waitForOnePendingRow(const QRegularExpression &status,
                                                       QStringList &rows) const
{
    return waitUntil(
        [&] {
            rows = pendingRows();
            return rows.size() == 1 && status.match(rows.constFirst()).hasMatch();
        },
        kStepTimeout);
}

int PendingRecordingsSystemTest::uploadsSince(qsizetype after)
{
    const QJsonArray requests = m_walk.devserver.requests();
    int uploads = 0;
    for (qsizetype i = after; i < requests.size(); ++i) {
        if (requests.at(i).toObject().value(u"path"_s).toString() == kAudioPath)
            ++uploads;
    }
    return uploads;
}

void PendingRecordingsSystemTest::serviceDownThenBack()
{
    QVERIFY(!m_walk.devserver.storeSignedInUser(u"Paula Pending"_s, u"paula@example.test"_s).isEmpty());
    m_walk.devserver.clearRequests();
    QVERIFY2(startHost(), qPrintable(m_walk.host.describe()));
    QVERIFY(rowActions(m_walk.host).isEmpty());

    QVERIFY(waitForSignedInRequests());
    m_walk.devserver.stop();
    QVERIFY2(startRecording(), qPrintable(m_walk.host.describe()));
    QVERIFY2(stopRecording(), qPrintable(m_walk.host.describe()));

    // The send failed: the recording waits on its row, with how long it is.
    static const QRegularExpression waiting(u"^\\d\\d:\\d\\d +· +Not transcribed yet$"_s);
    QStringList rows;
    QVERIFY2(waitForOnePendingRow(waiting, rows),
             qPrintable(rows.join(u" | "_s) + u"\n"_s + m_walk.host.describe()));
    QVERIFY(rowActions(m_walk.host).isEmpty());
    shot(u"pending-service-down"_s);
    QVERIFY2(m_walk.host.press(u"Got it"_s), qPrintable(m_walk.host.describe()));

    // Back online: sent without the user doing anything.
    const qsizetype before = m_walk.devserver.requests().size();
    QVERIFY(m_walk.devserver.restart());
    QVERIFY2(waitUntil([&] { return pendingRows().isEmpty() && rowActions(m_walk.host).size() == 1; },
                       SystemWalk::NoteTimeout),
             qPrintable(m_walk.host.describe()));
    QCOMPARE(uploadsSince(before), 1);
    shot(u"pending-sent-when-back"_s);
}

void PendingRecordingsSystemTest::killedWhileRecording()
{
    QVERIFY(!m_walk.devserver.storeSignedInUser(u"Kim Killed"_s, u"kim@example.test"_s).isEmpty());
    QVERIFY2(startHost(), qPrintable(m_walk.host.describe()));
    QVERIFY2(startRecording(), qPrintable(m_walk.host.describe()));
    // The length written every second must have caught up with the speech.
    QTest::qWait(1500);
    m_walk.host.kill();

    // The first attempt after the restart is refused for good: the row says why and waits.
    QVERIFY(m_walk.devserver.queueFault(
        kAudioPath, u"status=422;body={\"message\":\"Audio could not be read\"}"_s, 1, u"POST"_s));
    QVERIFY2(startHost(), qPrintable(m_walk.host.describe()));
    static const QRegularExpression refused(
        u"^00:(\\d\\d) +· +Not transcribed yet — Audio could not be read$"_s);
    QStringList rows;
    QVERIFY2(waitForOnePendingRow(refused, rows),
             qPrintable(rows.join(u" | "_s) + u"\n"_s + m_walk.host.describe()));
    // Recorded up to the kill: the speech (about 3 s) and more.
    const int seconds = refused.match(rows.constFirst()).captured(1).toInt();
    QVERIFY2(seconds >= 3, qPrintable(rows.constFirst()));
    shot(u"pending-refused"_s);

    // The row leaves its refusal as soon as Retry takes; a click the desktop lost is repeated,
    // as a user would.
    const auto retried = [&] {
        rows = pendingRows();
        return rows.isEmpty() || !refused.match(rows.constFirst()).hasMatch();
    };
    for (int click = 0; click < 3 && !retried(); ++click) {
        QVERIFY2(m_walk.host.press(u"Retry"_s), qPrintable(m_walk.host.describe()));
        waitUntil(retried, 5000);
    }
    QVERIFY2(retried(), qPrintable(rows.join(u" | "_s)));
    QVERIFY2(waitUntil([&] { return pendingRows().isEmpty() && rowActions(m_walk.host).size() == 1; },
                       SystemWalk::NoteTimeout),
             qPrintable(pendingRows().join(u" | "_s) + u"\n"_s + m_walk.host.describe()));
}

void PendingRecordingsSystemTest::killedWhileSending()
{
    QVERIFY(!m_walk.devserver.storeSignedInUser(u"Sam Sending"_s, u"sam@example.test"_s).isEmpty());
    QVERIFY2(startHost(), qPrintable(m_walk.host.describe()));
    // The service holds the upload long enough to end the app in the middle of it.
    QVERIFY(m_walk.devserver.queueFault(kAudioPath, u"delay=20000"_s, 1, u"POST"_s));
    const qsizetype before = m_walk.devserver.requests().size();
    QVERIFY2(startRecording(), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.press(u"Stop Recording"_s, u"push button"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return m_walk.devserver.faultRules().isEmpty(); }, kStepTimeout),
             qPrintable(m_walk.host.describe()));
    m_walk.host.kill();

    // After the restart it is sent again, and becomes one note.
    QVERIFY2(startHost(), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return pendingRows().isEmpty() && rowActions(m_walk.host).size() == 1; },
                       SystemWalk::NoteTimeout),
             qPrintable(m_walk.host.describe()));
    // Once the held upload has been answered too, still one note and nothing pending.
    QVERIFY(waitUntil([&] { return uploadsSince(before) == 2; }, kStepTimeout));
    QTest::qWait(kSettleMs);
    QCOMPARE(pendingRows(), QStringList());
    QCOMPARE(rowActions(m_walk.host).size(), 1);

    // A restart neither shows nor sends it again.
    m_walk.host.stop();
    QVERIFY2(startHost(), qPrintable(m_walk.host.describe()));
    QVERIFY(waitUntil([&] { return rowActions(m_walk.host).size() == 1; }, kStepTimeout));
    QTest::qWait(kSettleMs);
    QCOMPARE(pendingRows(), QStringList());
    QCOMPARE(uploadsSince(before), 2);
}

void PendingRecordingsSystemTest::anotherUserSeesNone()
{
    // Ann's recording cannot be sent while the service fails.
    QVERIFY(m_walk.devserver.queueFault(kAudioPath, u"status=503;body=none"_s, 0, u"POST"_s));
    QVERIFY(!m_walk.devserver.storeSignedInUser(u"Ann First"_s, u"ann@example.test"_s).isEmpty());
    QVERIFY2(startHost(), qPrintable(m_walk.host.describe()));
    QVERIFY2(startRecording(), qPrintable(m_walk.host.describe()));
    QVERIFY2(stopRecording(), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return pendingRows().size() == 1; }, kStepTimeout),
             qPrintable(m_walk.host.describe()));
    m_walk.host.stop();

    // Ben signs in on the same computer: he neither sees nor sends it, however long he waits.
    QVERIFY(!m_walk.devserver.storeSignedInUser(u"Ben Second"_s, u"ben@example.test"_s).isEmpty());
    const qsizetype before = m_walk.devserver.requests().size();
    QVERIFY2(startHost(), qPrintable(m_walk.host.describe()));
    QTest::qWait(kSettleMs);
    QCOMPARE(pendingRows(), QStringList());
    QCOMPARE(uploadsSince(before), 0);
    shot(u"pending-other-user"_s);
    m_walk.host.stop();

    // Ann again, with the service well: hers is sent.
    m_walk.devserver.clearFaults();
    QVERIFY(!m_walk.devserver.storeSignedInUser(u"Ann First"_s, u"ann@example.test"_s).isEmpty());
    QVERIFY2(startHost(), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return pendingRows().isEmpty() && rowActions(m_walk.host).size() == 1; },
                       SystemWalk::NoteTimeout),
             qPrintable(m_walk.host.describe()));
}

QTEST_MAIN(PendingRecordingsSystemTest)
#include "tst_pending_recordings_system.moc"
