// The transcription requests against the development service: the upload form, its progress,
// every kind of answer, the clipboard, the notifications and the stored note.
// Run inside scripts/with-testenv.sh (X server for the clipboard, D-Bus session).

#include <QtTest>

#include <QClipboard>
#include <QCoroTask>
#include <QCoroTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include "app_settings.h"
#include "app_translation.h"
#include "navigator.h"
#include "network_http.h"
#include "network_repository.h"
#include "note_controller.h"
#include "notice_queue.h"
#include "preferences_util.h"
#include "presenter.h"
#include "recorder_controller.h"
#include "recording_ledger.h"
#include "recording_presenter.h"

#include "recording_notification_server.h"
#include "test_devserver.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {
// Used both to queue faults and to find requests in the server's log. The log is searched by
// comparing the whole path, so these have to match what is sent exactly.
const QString kAudioPath = u"/v1/transcript/extension"_s;
const QString kTextPath = u"/v1/transcript/extension/format"_s;
const QString kUserId = u"user-transcribing"_s;

// QCoro::waitFor never returns for a task that finished before the wait began; waiting one
// turn of the loop first avoids that.
void finish(QCoro::Task<> task)
{
    // The task is a by-value parameter, so it lives in the coroutine's own frame until it is done.
    // The lambda captures nothing because a capture would die with the lambda object.
    auto afterATurn = [](QCoro::Task<> running) -> QCoro::Task<> {
        // Guarantees that the outer task is still suspended when waitFor begins, even if the inner
        // one finished long ago.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await running;
    };
    QCoro::waitFor(afterATurn(std::move(task)));
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}
} // namespace

// The servers, the formats and the signed-in user are set up once and shared. Notes are not
// removed between tests, so tests compare with a count taken beforehand or look at the last note.
// A request goes through a local RecorderController, and its effects are read from the server's
// log, the clipboard, the notifications, the notices and the screen stack.
class TranscriptionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void audioFormCarriesTheFormat_data();
    void audioFormCarriesTheFormat();
    void answers_data();
    void answers();
    void noRecordingNoRequest();
    void unreadableRecordingIsReported_data();
    void unreadableRecordingIsReported();
    void notesAreKeptWithoutANotificationServer_data();
    void notesAreKeptWithoutANotificationServer();
    void textRequestKeepsTheSentText();
    void overlappingTextRequestsKeepTheirOwnFormat();
    void answerAfterAnotherUserSignedInIsFiledForItsOwner_data();
    void answerAfterAnotherUserSignedInIsFiledForItsOwner();

private:
    /// Makes @p userId the signed-in user, as reading their profile does.
    static bool becomeUser(const QString &userId);
    std::optional<SecureModel> format(const QString &title) const;
    QList<QJsonObject> loggedRequests(const QString &path);
    // The auto return type makes this a copy of the list as it is now, so it has to be called
    // again to see later notes. A reference to *notes().back() outlives that copy and depends on
    // the note being held elsewhere.
    auto notes() const { return NoteController::global()->userNotes(); }
    bool waitIdle(RecorderController &recorder);

    TestDevserver m_server;
    Presenter m_presenter;                   // shows what the services report, as beside the root view
    RecordingPresenter m_recordingPresenter; // and what the recorder reports
    RecordingNotificationServer m_notifications;
    QTemporaryDir m_dir;
    QString m_speech;
    std::vector<SecureModel> m_formats;
};

// The steps build on each other: the servers have to run before their addresses are loaded, and
// the sign-in needs those addresses. A failed check here keeps the tests from running at all.
void TranscriptionTest::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
    QVERIFY(m_notifications.start());
    QVERIFY(m_server.start());
    QVERIFY(m_dir.isValid());
    QCoro::waitFor(AppTranslation::instance().loadJson());
    AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    const QString token = m_server.signIn(u"Tess Transcriber"_s, u"tess@example.test"_s);
    QVERIFY(!token.isEmpty());
    QVERIFY(QCoro::waitFor(PreferencesUtil::storeUserToken(token)));
    QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
    // loadUserIdAndNotes() takes no argument and finds the user in the preferences, so the id has
    // to be saved first. The comparison below confirms that it was picked up.
    QCoro::waitFor(PreferencesUtil::saveUserId(kUserId));
    QCoro::waitFor(NoteController::global()->loadUserIdAndNotes());
    QCOMPARE(NoteController::global()->userIdText(), kUserId);

    // A real recording of speech, encoded as the recorder writes it.
    const QString wav = m_dir.filePath(u"speech.wav"_s);
    m_speech = m_dir.filePath(u"record_1700000000000.m4a"_s);
    // The word "tomorrow" is what later tests look for in the transcript, so it has to stay in the
    // sentence. execute() gives a negative number when the program cannot be started, so a missing
    // espeak-ng fails here.
    QCOMPARE(QProcess::execute(u"espeak-ng"_s, {u"-v"_s, u"en-us"_s, u"-s"_s, u"120"_s, u"-w"_s, wav,
                                                u"Remember to buy milk tomorrow"_s}),
             0);
    // AAC at 48 kHz with one channel. The .m4a ending of m_speech also chooses the container that
    // ffmpeg writes.
    QCOMPARE(QProcess::execute(u"ffmpeg"_s,
                               {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-i"_s, wav, u"-c:a"_s, u"aac"_s,
                                u"-b:a"_s, u"128k"_s, u"-ar"_s, u"48000"_s, u"-ac"_s, u"1"_s, m_speech}),
             0);

    // The limit is set high so that one request brings the whole catalogue and no paging is
    // needed.
    Json query = Json::object();
    query["skip"] = 0;
    query["limit"] = 50000;
    query["search"] = "";
    const auto catalogue = QCoro::waitFor(NetworkRepository::instance().getTranscriptPromptSecureList(query));
    QVERIFY(catalogue && catalogue->contains("d"));
    for (const Json &entry : catalogue->at("d"))
        m_formats.push_back(SecureModel::fromJson(entry));
    // The tests dereference the result of format() for these titles without checking it, so a
    // missing one has to be caught here.
    QVERIFY(format(u"To-Do List"_s) && format(u"Key Points"_s));
}

// A fault left unused by a failed test would hit the next one, and old log entries would spoil the
// checks for exactly one request. The emptied clipboard lets a test show that nothing was copied.
void TranscriptionTest::init()
{
    NoticeQueue::instance().clear();
    m_server.clearFaults();
    m_server.clearRequests();
    m_notifications.calls.clear();
    m_notifications.refusing = false;
    QGuiApplication::clipboard()->clear();
    // The recorder lies on top of the home screen, so a test can tell from the top of the stack
    // whether the user stayed there or was taken back.
    Navigator::instance().replaceAll(u"MainHomeScreen"_s);
    Navigator::instance().push(u"RecorderScreen"_s);
}

// Gives the first entry whose title matches exactly, upper and lower case included, or nullopt
// when there is none.
std::optional<SecureModel> TranscriptionTest::format(const QString &title) const
{
    for (const SecureModel &model : m_formats) {
        if (model.titleText() == title)
            return model;
    }
    return std::nullopt;
}

// Keeps the order of the server's log. Only requests since the last clearRequests() can be found,
// which init() calls before each row.
QList<QJsonObject> TranscriptionTest::loggedRequests(const QString &path)
{
    QList<QJsonObject> found;
    if (m_server.lastRequestTo(path).isEmpty())
        return found;
    for (const QJsonValue &request : m_server.requests()) {
        if (request.toObject().value(u"path"_s).toString() == path)
            found << request.toObject();
    }
    return found;
}

// Handles events while it waits, so the running request can go on. It gives up after 120000 ms,
// two minutes, and then returns false; real speech recognition may need a good part of that.
bool TranscriptionTest::waitIdle(RecorderController &recorder)
{
    return QTest::qWaitFor([&] { return !recorder.isProcessing(); }, 120000);
}

void TranscriptionTest::audioFormCarriesTheFormat_data()
{
    QTest::addColumn<QString>("formatTitle");
    QTest::addColumn<QStringList>("fields");
    // The names are compared as a list, so their order matters too. With a format, two more fields
    // stand between the file and onlyTranscript.
    QTest::newRow("no format") << QString() << QStringList{u"file"_s, u"onlyTranscript"_s};
    QTest::newRow("To-Do List") << u"To-Do List"_s
                                << QStringList{u"file"_s, u"promptsId"_s, u"catIdentifier"_s,
                                               u"onlyTranscript"_s};
}

void TranscriptionTest::audioFormCarriesTheFormat()
{
    QFETCH(QString, formatTitle);
    QFETCH(QStringList, fields);
    const std::optional<SecureModel> chosen = formatTitle.isEmpty() ? std::nullopt : format(formatTitle);

    // The form, in the order the service reads it.
    QStringList names;
    // An entry is a variant of different kinds of form part. The generic lambda works for each
    // because they all have a name.
    for (const FormData::Entry &entry : RecorderController::transcriptionForm(m_speech, chosen).entries)
        names << std::visit([](const auto &part) { return part.name; }, entry);
    QCOMPARE(names, fields);

    RecorderController recorder;
    recorder.setRecordingPath(m_speech);
    recorder.setSelectedFormat(chosen);
    QList<double> progress;
    // Connected before the request starts so that no step is missed.
    connect(&recorder, &RecorderController::uploadProgressChanged, this,
            [&] { progress << recorder.uploadProgress(); });
    const qsizetype before = notes().size();
    finish(recorder.transcriptNote());
    QVERIFY(waitIdle(recorder));
    // The note may show up in the list a little after the recorder has become idle, hence the
    // separate wait of up to ten seconds.
    QVERIFY(QTest::qWaitFor([&] { return notes().size() == size_t(before + 1); }, 10000));

    const QList<QJsonObject> sent = loggedRequests(kAudioPath);
    QVERIFY2(sent.size() == 1, QJsonDocument(m_server.requests()).toJson().left(3000).constData());
    const QJsonObject form = sent.first().value(u"form"_s).toObject();
    // The flag is the reverse of having a format: "true" asks for the transcript alone, "false"
    // goes with promptsId and catIdentifier.
    QCOMPARE(form.value(u"onlyTranscript"_s).toString(), chosen ? u"false"_s : u"true"_s);
    QCOMPARE(form.contains(u"promptsId"_s), chosen.has_value());
    if (chosen) {
        QCOMPARE(form.value(u"promptsId"_s).toString(), chosen->idText());
        QCOMPARE(form.value(u"catIdentifier"_s).toString(), SecureModel::textOf(chosen->catIdentifier));
    }
    QCOMPARE(sent.first().value(u"file"_s).toObject().value(u"contentType"_s).toString(), u"audio/mp4"_s);

    // Progress moves in steps of at least one point and never past the whole.
    QVERIFY(!progress.isEmpty());
    // Each value is compared with the one before it, so 12.0 followed by 12.6 fails and 12.0
    // followed by 13.0 passes. The absolute difference lets a step go down as well.
    for (qsizetype i = 1; i < progress.size(); ++i)
        QVERIFY2(std::abs(progress[i] - progress[i - 1]) >= 1.0, qPrintable(QString::number(progress[i])));
    QVERIFY(progress.last() <= 100.0);

    const TranscriptModel &note = *notes().back();
    QCOMPARE(note.userId, std::optional<QString>(kUserId));
    QVERIFY2(note.text && note.text->contains(u"tomorrow"_s, Qt::CaseInsensitive),
             qPrintable(note.text.value_or(u"-"_s)));
    // With a format the clipboard holds the trimmed summary, without one the trimmed transcript.
    QCOMPARE(note.format.has_value(), chosen.has_value());
    if (chosen) {
        QCOMPARE(note.format->idText(), chosen->idText());
        QCOMPARE(clipboardText(), note.summary->trimmed());
        QVERIFY(clipboardText().contains(u"- [ ]"_s)); // the checklist of the To-Do List
        // Cleared once the note is stored, which comes a moment after it shows in the list.
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.selectedFormat().has_value(), 10000);
    } else {
        QCOMPARE(clipboardText(), note.text->trimmed());
    }
    // Two notifications are expected: this one about the result, whose text depends on the format,
    // and the general one checked below. Others may be among them, since only presence is tested.
    const QString ready = chosen ? u"Format Ready: Your To-Do List is ready"_s
                                 : u"Transcription Complete: Copied to clipboard."_s;
    QStringList shown;
    for (const auto &call : m_notifications.calls)
        shown << call.summary + u": "_s + call.body;
    QVERIFY2(shown.contains(ready), qPrintable(shown.join(u" | "_s)));
    QVERIFY2(shown.contains(u"Transcription Complete: Your transcription is ready."_s),
             qPrintable(shown.join(u" | "_s)));
    QCOMPARE(Navigator::instance().top()->screen, u"RecorderScreen"_s);
}

void TranscriptionTest::answers_data()
{
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QString>("formatTitle");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("storedId"); // "ms", "uuid", an id, or empty for nothing stored
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("notification"); // one that was posted, "title: body"
    QTest::addColumn<QString>("notice");       // the short notice, "title: message"
    QTest::addColumn<QString>("screen");       // where the user is afterwards

    const QString recorder = u"RecorderScreen"_s;
    const QString home = u"MainHomeScreen"_s;
    // The body is a JSON string that itself contains JSON, so it has to be parsed twice before
    // text and _id can be read.
    QTest::newRow("audio: answer as JSON text")
        << true << QString() << uR"(status=200;body="{\"text\":\"hello there\",\"_id\":\"n-1\"}")"_s
        << u"n-1"_s << u"hello there"_s << u"Transcription Complete: Your transcription is ready."_s
        << QString() << recorder;
    QTest::newRow("audio: no _id gets the time in ms")
        << true << QString() << uR"(status=200;body={"text":"hello again","_id":null})"_s << u"ms"_s
        << u"hello again"_s << u"Transcription Complete: Your transcription is ready."_s << QString()
        << recorder;
    // The answer brings the summary "Short", but without a chosen format the clipboard still gets
    // the sent text.
    QTest::newRow("text: no _id gets a UUID")
        << false << QString() << uR"(status=200;body={"summary":"Short"})"_s << u"uuid"_s
        << u"the sent text"_s << u"Transcription Complete: Copied to clipboard."_s << QString() << recorder;
    // Blanks, null and an empty title all count as nothing to read, so no note is stored even
    // though the answer has an _id. It is not an error either: there is no notice and the user
    // stays on the recorder.
    QTest::newRow("audio: nothing readable")
        << true << QString() << uR"(status=200;body={"text":"  ","summary":null,"title":"","_id":"n-2"})"_s
        << QString() << QString() << u"No Transcript: No readable content found."_s << QString() << recorder;
    // Three blanks are an empty summary once trimmed, so the sent text is copied and the
    // notification is the one for a plain transcription, not "Format Ready".
    QTest::newRow("text: format result with empty summary falls back to the text")
        << false << u"Key Points"_s << uR"(status=200;body={"summary":"   ","_id":"n-3"})"_s << u"n-3"_s
        << u"the sent text"_s << u"Transcription Complete: Copied to clipboard."_s << QString() << recorder;
    QTest::newRow("audio: error answer")
        << true << QString() << uR"(status=500;body={"message":"The service broke."})"_s << QString()
        << QString() << QString() << u"Error: The service broke."_s << home;
    // The failure is in the body and not in the status. The progress notification was already
    // posted when the answer came, which is why one is expected here.
    QTest::newRow("text: error in a success body")
        << false << QString() << u"error-in-body=Quota reached."_s << QString() << QString()
        << u"Summary in progress: Processing your audio/text..."_s << u"Error: Quota reached."_s << home;
    // The body is valid JSON, a string, but its content is not. The expected notice ends after the
    // colon because only the beginning is compared and the reason may follow.
    QTest::newRow("audio: text that is not JSON")
        << true << QString() << uR"(status=200;body="not a note")"_s << QString() << QString() << QString()
        << u"Error: Error during transcription: "_s << home;
    // An empty notice column means that none may appear, yet the user is still taken back to the
    // home screen.
    QTest::newRow("text: a list is no note")
        << false << QString() << uR"(status=200;body=[1,2])"_s << QString() << QString()
        << u"Summary in progress: Processing your audio/text..."_s << QString() << home;
}

void TranscriptionTest::answers()
{
    QFETCH(bool, audio);
    QFETCH(QString, formatTitle);
    QFETCH(QString, fault);
    QFETCH(QString, storedId);
    QFETCH(QString, clipboard);
    QFETCH(QString, notification);
    QFETCH(QString, notice);
    QFETCH(QString, screen);

    // Queued before the request, and only for the path that this row uses.
    QVERIFY(m_server.queueFault(audio ? kAudioPath : kTextPath, fault));
    RecorderController recorder;
    recorder.setRecordingPath(m_speech);
    const std::optional<SecureModel> chosen = formatTitle.isEmpty() ? std::nullopt : format(formatTitle);
    recorder.setSelectedFormat(chosen);
    QStringList notices;
    // Serves as the context of the connection. NoticeQueue outlives the test, and as listening is
    // declared after notices it is destroyed first, which cuts the connection before the list it
    // writes to is gone.
    QObject listening;
    connect(&NoticeQueue::instance(), &NoticeQueue::noticeShown, &listening,
            [&](const QString &title, const QString &message) { notices << title + u": "_s + message; });
    const qsizetype before = notes().size();
    // The lower bound for an id made from the clock, so it has to be taken before the request
    // starts.
    const qint64 startedMs = QDateTime::currentMSecsSinceEpoch();
    if (audio)
        finish(recorder.transcriptNote());
    else
        finish(recorder.transcriptExtensionFormat(u"the sent text"_s));
    QVERIFY(waitIdle(recorder));

    if (storedId.isEmpty()) {
        QCOMPARE(notes().size(), size_t(before));
        QCOMPARE(recorder.selectedFormat().has_value(), chosen.has_value());
    } else {
        QCOMPARE(notes().size(), size_t(before + 1));
        const TranscriptModel &note = *notes().back();
        if (storedId == u"ms"_s) {
            const qint64 id = note.id.toLongLong();
            // A text that is not a number becomes 0 and fails the lower bound, so this also checks
            // that the id is numeric.
            QVERIFY2(id >= startedMs && id <= QDateTime::currentMSecsSinceEpoch(), qPrintable(note.id));
        } else if (storedId == u"uuid"_s) {
            // A malformed id parses to a null UUID, which has no such version, so one comparison
            // covers both the form and the random kind.
            QCOMPARE(QUuid::fromString(note.id).version(), QUuid::Random);
        } else {
            QCOMPARE(note.id, storedId);
        }
        if (!audio)
            QCOMPARE(note.text, std::optional<QString>(u"the sent text"_s));
        QCOMPARE(note.format.has_value(), chosen.has_value());
        // The format is released only after the note has been stored, a moment after it shows in
        // the list, so this waits instead of checking once.
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.selectedFormat().has_value(), 10000);
    }
    QCOMPARE(clipboardText(), clipboard);
    QStringList shown;
    for (const auto &call : m_notifications.calls)
        shown << call.summary + u": "_s + call.body;
    // An empty column is the stricter case: nothing at all may have been posted. Otherwise the
    // expected one only has to be among those shown.
    if (notification.isEmpty())
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u" | "_s)));
    else
        QVERIFY2(shown.contains(notification), qPrintable(shown.join(u" | "_s)));
    if (notice.isEmpty())
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join(u" | "_s)));
    else
        QVERIFY2(notices.size() == 1 && notices.first().startsWith(notice),
                 qPrintable(notices.join(u" | "_s)));
    QCOMPARE(Navigator::instance().top()->screen, screen);
    // Holds after success and failure alike: no progress notification may be left behind as still
    // running.
    QVERIFY(!recorder.processingNotificationId().has_value());
}

void TranscriptionTest::noRecordingNoRequest()
{
    // No recording path is set. The task can be done before anyone waits for it, the case that
    // finish() is there for.
    RecorderController recorder;
    QStringList notices;
    QObject listening;
    connect(&NoticeQueue::instance(), &NoticeQueue::noticeShown, &listening,
            [&](const QString &title, const QString &message) { notices << title + u": "_s + message; });
    finish(recorder.transcriptNote());
    QCOMPARE(notices, QStringList{u"Error: No audio file to transcribe."_s});
    QVERIFY(!recorder.isProcessing());
    // The notice alone would not show that the upload was skipped; the empty log does.
    QVERIFY(loggedRequests(kAudioPath).isEmpty());
}

void TranscriptionTest::unreadableRecordingIsReported_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("gone") << m_dir.filePath(u"record_1.m4a"_s) << u"No such file"_s;
    // The path exists, so checking for existence is not enough to refuse it. It has to be reported
    // as a folder.
    QTest::newRow("a folder") << m_dir.path() << u"it is a folder"_s;
}

void TranscriptionTest::unreadableRecordingIsReported()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    RecorderController recorder;
    recorder.setRecordingPath(path);
    QStringList notices;
    QObject listening;
    connect(&NoticeQueue::instance(), &NoticeQueue::noticeShown, &listening,
            [&](const QString &title, const QString &message) { notices << title + u": "_s + message; });
    // Announced before the request. The warning is required as well as allowed, since the test
    // fails when it does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Transcription request failed"_s));
    finish(recorder.transcriptNote());
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().startsWith(u"Error: Error during transcription: the recording "_s),
             qPrintable(notices.first()));
    // The reason can come from the system's own error text, so upper and lower case are not
    // compared.
    QVERIFY2(notices.first().contains(reason, Qt::CaseInsensitive), qPrintable(notices.first()));
    QVERIFY(!recorder.isProcessing());
    QVERIFY(loggedRequests(kAudioPath).isEmpty());
    QCOMPARE(Navigator::instance().top()->screen, u"MainHomeScreen"_s);
}

void TranscriptionTest::notesAreKeptWithoutANotificationServer_data()
{
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QString>("formatTitle");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("audio") << true << QString() << uR"(status=200;body={"text":"kept anyway","_id":"q-1"})"_s
                           << u"kept anyway"_s;
    QTest::newRow("text through a format")
        << false << u"Key Points"_s << uR"(status=200;body={"summary":"- kept","_id":"q-2"})"_s
        << u"- kept"_s;
}

void TranscriptionTest::notesAreKeptWithoutANotificationServer()
{
    QFETCH(bool, audio);
    QFETCH(QString, formatTitle);
    QFETCH(QString, answer);
    QFETCH(QString, clipboard);
    // A desktop whose notification server answers every call with an error.
    m_notifications.refusing = true;
    QVERIFY(m_server.queueFault(audio ? kAudioPath : kTextPath, answer));
    RecorderController recorder;
    recorder.setRecordingPath(m_speech);
    recorder.setSelectedFormat(formatTitle.isEmpty() ? std::nullopt : format(formatTitle));
    // The number of notices is all that matters here, so a spy does instead of collected texts.
    QSignalSpy notices(&NoticeQueue::instance(), &NoticeQueue::noticeShown);
    const qsizetype before = notes().size();
    // At least one failed post has to be logged, which also shows that the server's refusal was
    // really met.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Could not post the notification"_s));
    if (audio)
        finish(recorder.transcriptNote());
    else
        finish(recorder.transcriptExtensionFormat(u"the sent text"_s));
    QVERIFY(waitIdle(recorder));
    QCOMPARE(notes().size(), size_t(before + 1));
    QCOMPARE(notes().back()->id, audio ? u"q-1"_s : u"q-2"_s);
    QCOMPARE(clipboardText(), clipboard);
    // A failed notification is not the user's problem: the note and the clipboard are as usual, no
    // notice appears and the screen stays.
    QCOMPARE(notices.count(), 0);
    QCOMPARE(Navigator::instance().top()->screen, u"RecorderScreen"_s);
}

// No fault is queued, so the service works on the text itself. The test follows that text from the
// request body to the stored note and the summary made from it.
void TranscriptionTest::textRequestKeepsTheSentText()
{
    RecorderController recorder;
    recorder.setSelectedFormat(format(u"Key Points"_s));
    const QString text = u"Plan the trip. Book the hotel; pack the bags."_s;
    finish(recorder.transcriptExtensionFormat(text));
    QVERIFY(waitIdle(recorder));

    const QList<QJsonObject> sent = loggedRequests(kTextPath);
    QCOMPARE(sent.size(), 1);
    const QJsonObject body = sent.first().value(u"json"_s).toObject();
    QCOMPARE(body.value(u"text"_s).toString(), text);
    QCOMPARE(body.value(u"format"_s).toObject().value(u"_id"_s).toString(),
             format(u"Key Points"_s)->idText());

    const TranscriptModel &note = *notes().back();
    QCOMPARE(note.text, std::optional<QString>(text));
    QCOMPARE(note.format->idText(), format(u"Key Points"_s)->idText());
    QCOMPARE(clipboardText(), note.summary->trimmed());
    // The sent text has "Book the hotel" in the middle of a line, so finding it as a list item
    // shows that the summary was copied and not the text.
    QVERIFY(clipboardText().contains(u"- Book the hotel"_s));
    QStringList shown;
    for (const auto &call : m_notifications.calls)
        shown << call.summary + u": "_s + call.body;
    // The whole list is compared, so these two have to come in this order and nothing else may be
    // posted.
    QCOMPARE(shown, (QStringList{u"Summary in progress: Processing your audio/text..."_s,
                                 u"Format Ready: Your Key Points is ready"_s}));
}

void TranscriptionTest::overlappingTextRequestsKeepTheirOwnFormat()
{
    // The first answer is held back until the second request has replaced the selection.
    QVERIFY(m_server.queueFault(kTextPath, u"delay=1500"_s));
    RecorderController recorder;
    recorder.setSelectedFormat(format(u"To-Do List"_s));
    // A QCoro task starts running at the call and not when it is awaited, so this request is under
    // way with the To-Do List before the next line changes the selection.
    auto first = recorder.transcriptExtensionFormat(u"Call the plumber."_s);
    recorder.setSelectedFormat(format(u"Key Points"_s));
    auto second = recorder.transcriptExtensionFormat(u"Water the plants."_s);
    // The second is waited for first because its answer is not held back. The first one then ends
    // while the recorder's selection is no longer its own.
    finish(std::move(second));
    finish(std::move(first));
    QVERIFY(waitIdle(recorder));

    std::map<QString, QString> formatOfText;
    // Keyed by text, as the order in which the two notes arrive does not matter. Notes of earlier
    // tests are in the map too but have other texts, and a missing note gives an empty title that
    // fails the comparison below.
    for (const auto &note : notes())
        formatOfText[note->text.value_or(QString())] = note->format ? note->format->titleText() : QString();
    QCOMPARE(formatOfText[u"Call the plumber."_s], u"To-Do List"_s);
    QCOMPARE(formatOfText[u"Water the plants."_s], u"Key Points"_s);

    // Each request's progress notification is its own: the second did not replace the first.
    QList<uint> progressIds;
    // The ids are those given out by the notification server. A request that replaced the other's
    // notification would carry the same id.
    for (const auto &call : m_notifications.calls) {
        if (call.summary == u"Summary in progress"_s)
            progressIds << call.serverId;
    }
    QCOMPARE(progressIds.size(), 2);
    QVERIFY(progressIds[0] != progressIds[1]);
}

// The id has to be saved before the controller loads, because loading reads it from the
// preferences. The result tells whether the controller really took the new user.
bool TranscriptionTest::becomeUser(const QString &userId)
{
    QCoro::waitFor(PreferencesUtil::saveUserId(userId));
    QCoro::waitFor(NoteController::global()->loadUserIdAndNotes());
    return NoteController::global()->userIdText() == userId;
}

void TranscriptionTest::answerAfterAnotherUserSignedInIsFiledForItsOwner_data()
{
    QTest::addColumn<bool>("audio");
    QTest::newRow("recording") << true;
    QTest::newRow("text") << false;
}

void TranscriptionTest::answerAfterAnotherUserSignedInIsFiledForItsOwner()
{
    QFETCH(bool, audio);
    const QString other = u"user-signed-in-meanwhile"_s;
    // Runs however the test ends, also when a check fails in the middle, so that the tests after
    // it have the usual user again.
    auto restore = qScopeGuard([] { becomeUser(kUserId); });
    RecordingLedger &ledger = RecordingLedger::instance();
    const QString file = QFileInfo(m_speech).fileName();
    if (audio) {
        // Enters the recording in the ledger under its owner before it is sent. The result is read
        // only once the future has finished, since result() would block the event loop otherwise.
        const QFuture<bool> listed = ledger.begin(file, kUserId, QDateTime::currentMSecsSinceEpoch());
        QVERIFY(QTest::qWaitFor([&] { return listed.isFinished(); }) && listed.result());
    }
    // The answer is held back until the other user is signed in.
    QVERIFY(m_server.queueFault(audio ? kAudioPath : kTextPath, u"delay=2000"_s));
    RecorderController recorder;
    recorder.setRecordingPath(m_speech);
    // Counts the owner's notes, so it has to be taken before the switch to the other user, whose
    // list is empty.
    const qsizetype before = notes().size();
    // The request starts while kUserId is signed in, and its answer comes two seconds later. The
    // user is changed in between.
    auto request =
        audio ? recorder.transcriptNote() : recorder.transcriptExtensionFormat(u"Buy milk tomorrow"_s);
    QVERIFY(becomeUser(other));
    QVERIFY(notes().empty());
    finish(std::move(request));
    QVERIFY(waitIdle(recorder));

    // Nothing of it reached the other user: not their list, not their clipboard.
    QVERIFY(notes().empty());
    QCOMPARE(clipboardText(), QString());
    // Other notifications are allowed. Only the one that claims a copy to the clipboard would be
    // wrong, as the clipboard now belongs to the other user.
    for (const auto &call : m_notifications.calls) {
        QVERIFY2(call.summary != u"Transcription Complete"_s || call.body != u"Copied to clipboard."_s,
                 qPrintable(call.body));
    }
    // Kept for its owner, and the recording is never sent again.
    QVERIFY(becomeUser(kUserId));
    // The list is loaded again for its owner, so the note has to come from storage and not from a
    // list that was still in memory.
    QCOMPARE(notes().size(), size_t(before + 1));
    const TranscriptModel &note = *notes().back();
    QCOMPARE(note.userId, std::optional<QString>(kUserId));
    if (audio) {
        QVERIFY2(note.text && note.text->contains(u"tomorrow"_s, Qt::CaseInsensitive),
                 qPrintable(note.text.value_or(u"(none)"_s)));
        // A settled entry that names the note ties the recording to its result, which is what
        // keeps it from being sent again.
        QVERIFY(ledger.entry(file)->settled);
        QCOMPARE(ledger.entry(file)->noteId, std::optional<QString>(note.id));
        // The file is shared by all tests, so its entry is taken out to leave the ledger as it was
        // found.
        ledger.forget(file);
    } else {
        QCOMPARE(note.text, std::optional<QString>(u"Buy milk tomorrow"_s));
    }
}

// Creates the application object before the test object, which the clipboard needs.
QTEST_MAIN(TranscriptionTest)
#include "tst_transcription.moc"
