// Recordings that have not become notes: which are pending, how they are sent again against the
// development service, what a refusal or a failure leaves, and whose they are. Real SQLite in a
// data folder of the test's own, real HTTP.
// Run inside scripts/with-testenv.sh (D-Bus session for the notifications).

#include <QtTest>

#include <QCoroTask>
#include <QCoroTimer>
#include <QTemporaryDir>

#include "app_settings.h"
#include "app_translation.h"
#include "common_dialog.h"
#include "network_http.h"
#include "network_repository.h"
#include "note_controller.h"
#include "note_store.h"
#include "notice_queue.h"
#include "pending_recording_controller.h"
#include "pending_recordings_presenter.h"
#include "preferences_util.h"
#include "recorder_controller.h"
#include "recording_ledger.h"

#include "recording_notification_server.h"
#include "test_devserver.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {
const QString kAudioPath = u"/v1/transcript/extension"_s;
const QString kUserId = u"user-with-pending"_s;

// QCoro::waitFor never returns for a task that finished before the wait began; waiting one
// turn of the loop first avoids that.
template<typename T> T finish(QCoro::Task<T> task)
{
    auto afterATurn = [](QCoro::Task<T> running) -> QCoro::Task<T> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return co_await running;
    };
    return QCoro::waitFor(afterATurn(std::move(task)));
}
} // namespace

class PendingRecordingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void answers_data();
    void answers();
    void retryClearsARefusal();
    void serviceAnsweringAgainSendsAtOnce();
    void otherUsersRecordingsStayTheirs();
    void linkDecidesWhetherToSendAgain_data();
    void linkDecidesWhetherToSendAgain();
    void aRereadListStillHoldsTheLinkedNote();
    void deletingRemovesFileAndRow();
    void deletingAsksFirst_data();
    void deletingAsksFirst();
    void missingFileIsKeptUntilItComesBack();

private:
    /// A recording of @p owner made @p ageMs ago, as the recorder would have left it.
    QString addRecording(const QString &owner, qint64 ageMs = 60000, int seconds = 3);
    QStringList listedFiles() const;
    int uploads();
    static PendingRecordingController *pending() { return PendingRecordingController::global(); }
    static NoteController *notes() { return NoteController::global(); }

    TestDevserver m_server;
    PendingRecordingsPresenter m_presenter; // asks and tells, as beside the root view
    RecordingNotificationServer m_notifications;
    QTemporaryDir m_home;
    QString m_speech;
    int m_made = 0;
};

void PendingRecordingsTest::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
    QVERIFY(m_home.isValid());
    // The database and the recordings folder of this test only.
    qputenv("XDG_DATA_HOME", m_home.filePath(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
    qputenv("HOME", m_home.path().toUtf8());
    QVERIFY(RecorderController::recordingsFolder().startsWith(m_home.path()));
    QVERIFY(m_notifications.start());
    QVERIFY(m_server.start());
    QCoro::waitFor(AppTranslation::instance().loadJson());
    AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    const QString token = m_server.signIn(u"Penny Pending"_s, u"penny@example.test"_s);
    QVERIFY(!token.isEmpty());
    QVERIFY(QCoro::waitFor(PreferencesUtil::storeUserToken(token)));
    QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
    QCoro::waitFor(PreferencesUtil::saveUserId(kUserId));
    QCoro::waitFor(notes()->loadUserIdAndNotes());
    QCOMPARE(notes()->userIdText(), kUserId);

    // Real speech, encoded as the recorder writes it.
    const QString wav = m_home.filePath(u"speech.wav"_s);
    m_speech = m_home.filePath(u"speech.m4a"_s);
    QCOMPARE(QProcess::execute(u"espeak-ng"_s, {u"-v"_s, u"en-us"_s, u"-s"_s, u"120"_s, u"-w"_s, wav,
                                                u"Call the plumber on Friday"_s}),
             0);
    QCOMPARE(QProcess::execute(u"ffmpeg"_s, {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-i"_s, wav, u"-c:a"_s,
                                             u"aac"_s, u"-ar"_s, u"48000"_s, u"-ac"_s, u"1"_s, m_speech}),
             0);
    QVERIFY(pending());
    QCOMPARE(pending()->recordings()->rowCount(), 0);
}

void PendingRecordingsTest::init()
{
    m_server.clearFaults();
    m_server.clearRequests();
    m_notifications.calls.clear();
    // Nothing of an earlier case is left waiting or listed.
    for (const QString &file : listedFiles())
        pending()->remove(file);
    while (notes()->userNoteCount() > 0)
        QCoro::waitFor(notes()->deleteNote(notes()->userNoteAt(0)->id()));
    QCoro::waitFor(NoteStore::instance().idle());
}

QString PendingRecordingsTest::addRecording(const QString &owner, qint64 ageMs, int seconds)
{
    QDir().mkpath(RecorderController::recordingsFolder());
    const qint64 made = QDateTime::currentMSecsSinceEpoch() - ageMs + (++m_made);
    const QString file = u"record_"_s + QString::number(made) + u".m4a"_s;
    if (!QFile::copy(m_speech, RecorderController::recordingsFolder() + u'/' + file))
        return {};
    RecordingLedger::instance().begin(file, owner, made);
    RecordingLedger::instance().setDuration(file, seconds);
    pending()->reload();
    return file;
}

QStringList PendingRecordingsTest::listedFiles() const
{
    QStringList files;
    for (const RecordingLedger::Entry &e : pending()->recordings()->entries())
        files << e.file;
    return files;
}

int PendingRecordingsTest::uploads()
{
    int count = 0;
    for (const QJsonValue &request : m_server.requests())
        count += request.toObject().value(u"path"_s).toString() == kAudioPath;
    return count;
}

void PendingRecordingsTest::answers_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("becomesNote");
    QTest::addColumn<QString>("failure"); ///< shown on the row; empty: automatic retries go on
    QTest::addColumn<bool>("retryPlanned");

    QTest::newRow("answered") << QString() << true << QString() << false;
    QTest::newRow("service fails") << u"status=500;body=none"_s << false << QString() << true;
    QTest::newRow("connection dropped") << u"drop"_s << false << QString() << true;
    QTest::newRow("too many requests") << u"status=429;body=none"_s << false << QString() << true;
    QTest::newRow("refused with a reason")
        << u"status=422;body={\"message\":\"Audio too short\"}"_s << false << u"Audio too short"_s << false;
    QTest::newRow("refused without a reason")
        << u"status=415;body=none"_s << false << u"The service refused this recording (HTTP 415)."_s << false;
    QTest::newRow("error in the answer")
        << u"error-in-body=Quota used up"_s << false << u"Quota used up"_s << false;
    QTest::newRow("nothing heard") << u"status=200;body={\"_id\":\"empty-1\",\"text\":\"\",\"title\":\"\"}"_s
                                   << false << u"No readable content found."_s << false;
}

void PendingRecordingsTest::answers()
{
    QFETCH(QString, fault);
    QFETCH(bool, becomesNote);
    QFETCH(QString, failure);
    QFETCH(bool, retryPlanned);

    const QString older = addRecording(kUserId, 120000, 7);
    const QString newer = addRecording(kUserId, 60000, 3);
    // Newest first on the list.
    QCOMPARE(listedFiles(), (QStringList{newer, older}));
    QCOMPARE(pending()->recordings()->data(pending()->recordings()->index(0),
                                           PendingRecordingModel::DurationTextRole),
             QVariant(u"00:03"_s));
    // A failure holds for every attempt (Qt sends again once when a connection closes under
    // it); a refusal only for the first recording sent.
    if (!fault.isEmpty())
        QVERIFY(m_server.queueFault(kAudioPath, fault, retryPlanned ? 0 : 1, u"POST"_s));

    finish(pending()->sendPending());

    if (becomesNote) {
        QCOMPARE(listedFiles(), QStringList());
        QCOMPARE(notes()->userNoteCount(), std::size_t(2));
        // The service logs a request just after answering it.
        QTRY_COMPARE(uploads(), 2);
        for (const QString &file : {older, newer}) {
            const auto entry = RecordingLedger::instance().entry(file);
            QVERIFY(entry && entry->settled && entry->noteId);
            QVERIFY(notes()->noteWithId(*entry->noteId));
        }
        QVERIFY(!notes()->userNoteAt(0)->note().text.value_or(QString()).trimmed().isEmpty());
        QTRY_VERIFY(m_notifications.calls.size() >= 2);
        QCOMPARE(m_notifications.calls.first().summary, u"Transcription Complete"_s);
        QVERIFY(pending()->nextPause().count() == 0);
        return;
    }
    const auto entry = RecordingLedger::instance().entry(older);
    QVERIFY(entry && !entry->settled && !entry->noteId);
    QCOMPARE(entry->failure, failure);
    QVERIFY(listedFiles().contains(older));
    QCOMPARE(pending()->nextPause().count() > 0, retryPlanned);
    if (retryPlanned) {
        // The pass stops at the first failure: the newer one waits for the next attempt.
        QTRY_VERIFY(uploads() >= 1);
        QCOMPARE(listedFiles().size(), 2);
        QCOMPARE(notes()->userNoteCount(), std::size_t(0));
        QCOMPARE(RecordingLedger::instance().entry(newer)->failure, QString());
    } else {
        // A refusal concerns only that recording: the next one went through.
        QTRY_COMPARE(uploads(), 2);
        QCOMPARE(listedFiles(), QStringList{older});
        QCOMPARE(notes()->userNoteCount(), std::size_t(1));
        // Shown on its row, and a pass leaves it alone.
        QCOMPARE(pending()->recordings()->data(pending()->recordings()->index(0),
                                               PendingRecordingModel::FailureRole),
                 QVariant(failure));
        m_server.clearRequests();
        finish(pending()->sendPending());
        QCOMPARE(uploads(), 0);
    }
}

void PendingRecordingsTest::retryClearsARefusal()
{
    const QString file = addRecording(kUserId);
    QVERIFY(m_server.queueFault(kAudioPath, u"status=400;body={\"message\":\"Bad upload\"}"_s, 1, u"POST"_s));
    finish(pending()->sendPending());
    QCOMPARE(RecordingLedger::instance().entry(file)->failure, u"Bad upload"_s);

    pending()->retry(file);
    QTRY_COMPARE(listedFiles(), QStringList());
    QCOMPARE(notes()->userNoteCount(), std::size_t(1));
    QVERIFY(RecordingLedger::instance().entry(file)->settled);
}

void PendingRecordingsTest::serviceAnsweringAgainSendsAtOnce()
{
    const QString file = addRecording(kUserId);
    QVERIFY(m_server.queueFault(kAudioPath, u"status=503;body=none"_s, 1, u"POST"_s));
    finish(pending()->sendPending());
    QVERIFY(pending()->nextPause().count() > 0);
    QCOMPARE(listedFiles(), QStringList{file});

    // Any request the service answers tells that it is back; the attempt does not wait.
    QVERIFY(QCoro::waitFor(NetworkRepository::instance().getMyDetails()));
    QTRY_COMPARE(listedFiles(), QStringList());
    QCOMPARE(notes()->userNoteCount(), std::size_t(1));
}

void PendingRecordingsTest::otherUsersRecordingsStayTheirs()
{
    const QString theirs = addRecording(u"someone-else"_s);
    const QString mine = addRecording(kUserId);
    QCOMPARE(listedFiles(), QStringList{mine});
    finish(pending()->sendPending());
    QTRY_COMPARE(uploads(), 1);
    const auto entry = RecordingLedger::instance().entry(theirs);
    QVERIFY(entry && !entry->settled && !entry->noteId);
    // Left for them, file and all.
    QVERIFY(QFileInfo::exists(RecorderController::recordingsFolder() + u'/' + theirs));
    RecordingLedger::instance().forget(theirs);
}

void PendingRecordingsTest::linkDecidesWhetherToSendAgain_data()
{
    QTest::addColumn<bool>("noteKept");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<bool>("listed");

    // The end of the process came after the note was kept but before the row was settled.
    QTest::newRow("linked, note kept") << true << false << false;
    // ... or between the answer and keeping the note: sent again.
    QTest::newRow("linked, note lost") << false << false << true;
    // The user deleted the note later: the recording does not come back.
    QTest::newRow("settled, note deleted") << false << true << false;
}

void PendingRecordingsTest::linkDecidesWhetherToSendAgain()
{
    QFETCH(bool, noteKept);
    QFETCH(bool, settled);
    QFETCH(bool, listed);

    const QString file = addRecording(kUserId);
    const QString noteId = u"linked-"_s + QString::number(m_made);
    if (noteKept) {
        TranscriptModel note;
        note.id = noteId;
        note.title = u"Kept before the end"_s;
        note.text = u"words"_s;
        finish(notes()->addNote(note));
    }
    RecordingLedger::instance().linkNote(file, noteId);
    if (settled)
        RecordingLedger::instance().settle(file);
    pending()->reload();

    QCOMPARE(listedFiles().contains(file), listed);
    const auto entry = RecordingLedger::instance().entry(file);
    QVERIFY(entry);
    QCOMPARE(entry->settled, noteKept || settled);
    QCOMPARE(entry->noteId.has_value(), !listed);
    QCOMPARE(notes()->userNoteCount(), std::size_t(noteKept ? 1 : 0));
    if (listed) {
        finish(pending()->sendPending());
        QCOMPARE(listedFiles(), QStringList());
        QCOMPARE(notes()->userNoteCount(), std::size_t(1));
    }
}

void PendingRecordingsTest::aRereadListStillHoldsTheLinkedNote()
{
    // The process ended after the note was kept, before its recording was settled.
    const QString file = addRecording(kUserId);
    const QString noteId = u"reread-"_s + QString::number(m_made);
    TranscriptModel note;
    note.id = noteId;
    note.title = u"Kept before the end"_s;
    note.text = u"words"_s;
    finish(notes()->addNote(note));
    QCoro::waitFor(NoteStore::instance().idle());
    RecordingLedger::instance().linkNote(file, noteId);

    // The list is read anew for the user, as at the next start: while it is being read, the
    // note is not yet in it, and the recording must not be taken for one that never arrived.
    QCoro::waitFor(PreferencesUtil::saveUserId(u"someone-else"_s));
    QCoro::waitFor(notes()->loadUserIdAndNotes());
    QCoro::waitFor(PreferencesUtil::saveUserId(kUserId));
    QCoro::waitFor(notes()->loadUserIdAndNotes());
    QTRY_VERIFY(!notes()->loading());
    QVERIFY(RecordingLedger::instance().entry(file)->settled);
    QCOMPARE(listedFiles(), QStringList());
    QCOMPARE(notes()->userNoteCount(), std::size_t(1));
    QCOMPARE(uploads(), 0);
}

void PendingRecordingsTest::deletingRemovesFileAndRow()
{
    const QString file = addRecording(kUserId);
    const QString path = RecorderController::recordingsFolder() + u'/' + file;
    QVERIFY(QFileInfo::exists(path));
    pending()->remove(file);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!RecordingLedger::instance().entry(file));
    QCOMPARE(listedFiles(), QStringList());
    // A name from elsewhere never reaches outside the folder.
    const QString outside = m_home.filePath(u"keep.txt"_s);
    QFile keep(outside);
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    pending()->remove(u"../keep.txt"_s);
    QVERIFY(QFileInfo::exists(outside));
}

void PendingRecordingsTest::deletingAsksFirst_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("removable"); // false: a folder with something in it stands in its place
    QTest::newRow("cancelled") << false << true;
    QTest::newRow("confirmed") << true << true;
    QTest::newRow("confirmed, but it cannot go") << true << false;
}

void PendingRecordingsTest::deletingAsksFirst()
{
    QFETCH(bool, confirmed);
    QFETCH(bool, removable);
    const QString file = addRecording(kUserId);
    const QString path = RecorderController::recordingsFolder() + u'/' + file;
    if (!removable) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path + u"/inside"_s));
    }
    const auto tidy = qScopeGuard([&] {
        QDir(path).removeRecursively();
        for (QObject *dialog : CommonDialog::instance().dialogs())
            static_cast<DialogItem *>(dialog)->cancel();
        NoticeQueue::instance().clear();
    });
    NoticeQueue::instance().clear();
    QSignalSpy notices(&NoticeQueue::instance(), &NoticeQueue::noticeShown);

    pending()->confirmRemove(file);
    QCOMPARE(CommonDialog::instance().dialogs().size(), 1);
    auto *dialog = static_cast<DialogItem *>(CommonDialog::instance().dialogs().constFirst());
    QCOMPARE(
        (QStringList{dialog->title, dialog->messageText(), dialog->buttonTitle, dialog->cancelButtonTitle}),
        (QStringList{u"Delete this recording?"_s,
                     u"It has not been transcribed yet. Deleting it removes the audio for good."_s,
                     u"Delete"_s, u"Cancel"_s}));
    QVERIFY(dialog->showCancelButton);
    // Nothing goes before the answer.
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(listedFiles(), QStringList{file});

    if (confirmed)
        dialog->confirm();
    else
        dialog->cancel();
    QVERIFY(CommonDialog::instance().dialogs().isEmpty());
    const bool gone = confirmed && removable;
    QCOMPARE(QFileInfo::exists(path), !gone);
    QCOMPARE(listedFiles(), gone ? QStringList() : QStringList{file});
    if (confirmed && !removable) {
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), u"Error"_s);
        QCOMPARE(notices.at(0).at(1).toString(), u"Could not delete the recording."_s);
    } else {
        QCOMPARE(notices.count(), 0);
    }
}

void PendingRecordingsTest::missingFileIsKeptUntilItComesBack()
{
    const QString file = addRecording(kUserId);
    const QString path = RecorderController::recordingsFolder() + u'/' + file;
    const QString away = m_home.filePath(u"away.m4a"_s);
    // The folder is not mounted, or was renamed: the file is gone for now.
    QVERIFY(QFile::rename(path, away));
    pending()->reload();
    QCOMPARE(listedFiles(), QStringList{file});
    QCOMPARE(pending()->recordings()->entries().front().failure,
             u"The recording's file is missing from the recordings folder."_s);
    finish(pending()->sendPending());
    QCOMPARE(uploads(), 0);
    QVERIFY(RecordingLedger::instance().entry(file));

    // Back again: sent, and a note.
    QVERIFY(QFile::rename(away, path));
    pending()->reload();
    QVERIFY(pending()->recordings()->entries().front().failure.isEmpty());
    finish(pending()->sendPending());
    QCOMPARE(uploads(), 1);
    QCOMPARE(listedFiles(), QStringList());
    QCOMPARE(notes()->userNoteCount(), std::size_t(1));
}

QTEST_MAIN(PendingRecordingsTest)
#include "tst_pending_recordings.moc"
