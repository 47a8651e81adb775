// A text sent through a format against the development service: the format it is given reaches
// the service and the note, runs of different owners (the picker's, the recorder's) overlap
// without mixing their notifications, and what a failed or empty answer reports.
// Run inside scripts/with-testenv.sh (X server for the clipboard, D-Bus session).

#include <QtTest>

#include <QCoroTask>
#include <QCoroTimer>

#include "app_settings.h"
#include "app_translation.h"
#include "format_run.h"
#include "network_http.h"
#include "network_repository.h"
#include "note_controller.h"
#include "preferences_util.h"
#include "transcription_events.h"

#include "recording_notification_server.h"
#include "test_devserver.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {
// Sends texts through FormatRun to a local TestDevserver and checks the outcome in the request the
// server received, the notes in NoteController, the signals and the desktop notifications.
// initTestCase() signs in once and loads the format catalogue, which the tests then search by
// title. Faults queued on the server delay or spoil an answer. Notes pile up in the global
// controller across tests, so note counts are compared with one taken just before the run.
const QString kTextPath = u"/v1/transcript/extension/format"_s;
const QString kUserId = u"user-formatting"_s;

// QCoro::waitFor never returns for a task that finished before the wait began; waiting one
// turn of the loop first avoids that.
void finish(QCoro::Task<> task)
{
    // The task is a parameter, not a capture, so the coroutine's own frame keeps it alive across
    // the sleep.
    auto afterATurn = [](QCoro::Task<> running) -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await running;
    };
    QCoro::waitFor(afterATurn(std::move(task)));
}
} // namespace

class FormatRunTest : public QObject
{
    Q_OBJECT

    TestDevserver m_server;
    RecordingNotificationServer m_notifications;
    std::vector<SecureModel> m_formats;

    // An unknown title gives std::nullopt, which run() also takes to mean no format. A misspelt
    // title would therefore run without a format, not fail here; initTestCase() checks the two
    // titles the tests use.
    std::optional<SecureModel> format(const QString &title) const
    {
        for (const SecureModel &model : m_formats) {
            if (model.titleText() == title)
                return model;
        }
        return std::nullopt;
    }
    static auto notes() { return NoteController::global()->userNotes(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
        QVERIFY(m_notifications.start());
        QVERIFY(m_server.start());
        QCoro::waitFor(AppTranslation::instance().loadJson());
        AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
        const QString token = m_server.signIn(u"Fern Formatter"_s, u"fern@example.test"_s);
        QVERIFY(!token.isEmpty());
        QVERIFY(QCoro::waitFor(PreferencesUtil::storeUserToken(token)));
        QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
        // Saved before loadUserIdAndNotes(), which is expected to pick this id up, as the
        // comparison below checks.
        QCoro::waitFor(PreferencesUtil::saveUserId(kUserId));
        QCoro::waitFor(NoteController::global()->loadUserIdAndNotes());
        QCOMPARE(NoteController::global()->userIdText(), kUserId);

        Json query = Json::object();
        query["skip"] = 0;
        query["limit"] = 50000;
        query["search"] = "";
        const auto catalogue =
            QCoro::waitFor(NetworkRepository::instance().getTranscriptPromptSecureList(query));
        // QVERIFY returns on failure, so at("d") below is reached only when the key exists.
        QVERIFY(catalogue && catalogue->contains("d"));
        for (const Json &entry : catalogue->at("d"))
            m_formats.push_back(SecureModel::fromJson(entry));
        QVERIFY(format(u"To-Do List"_s) && format(u"Key Points"_s));
    }

    void init()
    {
        // A fault that a failed test left queued could hit the next one, and an old request could
        // be taken for the new one by lastRequestTo().
        m_server.clearFaults();
        m_server.clearRequests();
        m_notifications.calls.clear();
    }

    void runsThroughTheFormatItIsGiven_data()
    {
        QTest::addColumn<QString>("formatTitle");
        QTest::newRow("no format") << QString();
        QTest::newRow("Key Points") << u"Key Points"_s;
        QTest::newRow("To-Do List") << u"To-Do List"_s;
    }

    void runsThroughTheFormatItIsGiven()
    {
        QFETCH(QString, formatTitle);
        const std::optional<SecureModel> chosen = formatTitle.isEmpty() ? std::nullopt : format(formatTitle);
        const QString text = u"Plan the trip. Book the hotel; pack the bags."_s;
        FormatRun run;
        QList<bool> running;
        connect(&run, &FormatRun::runningChanged, this, [&] { running << run.isRunning(); });
        QSignalSpy kept(&run, &FormatRun::noteKept);
        const size_t before = notes().size();

        finish(run.run(text, chosen));
        // The value is recorded at each signal, so this also proves there were exactly two
        // changes, one to running and one back.
        QCOMPARE(running, (QList<bool>{true, false}));
        QVERIFY(!run.notificationId().has_value());

        const QJsonObject body = m_server.lastRequestTo(kTextPath).value(u"json"_s).toObject();
        QCOMPARE(body.value(u"text"_s).toString(), text);
        // Without a format the key has to be absent, not present with a null value.
        QCOMPARE(body.contains(u"format"_s), chosen.has_value());
        if (chosen)
            QCOMPARE(body.value(u"format"_s).toObject().value(u"_id"_s).toString(), chosen->idText());

        QCOMPARE(notes().size(), before + 1);
        const TranscriptModel &note = *notes().back();
        QCOMPARE(note.text, std::optional<QString>(text));
        QCOMPARE(note.format.has_value(), chosen.has_value());
        if (chosen)
            QCOMPARE(note.format->idText(), chosen->idText());
        QCOMPARE(kept.size(), 1);
        const auto keptFormat = kept.at(0).at(0).value<std::optional<SecureModel>>();
        QCOMPARE(keptFormat.has_value(), chosen.has_value());
    }

    void overlappingRunsOfTwoOwnersKeepTheirOwn()
    {
        // The first answer is held back until the second run has been answered.
        QVERIFY(m_server.queueFault(kTextPath, u"delay=1500"_s));
        FormatRun picker;
        FormatRun recorder;
        // A QCoro task starts when it is called, without being awaited, so both runs are under way
        // after the next line. The picker's is called first to meet the delay.
        auto first = picker.run(u"Call the plumber."_s, format(u"To-Do List"_s));
        auto second = recorder.run(u"Water the plants."_s, format(u"Key Points"_s));
        // The id is gone once a run ends, so both have to be seen while the two runs overlap.
        QTRY_VERIFY(picker.notificationId() && recorder.notificationId());
        QVERIFY(*picker.notificationId() != *recorder.notificationId());
        // The recorder's run may have ended during the wait above, the case finish() exists for.
        finish(std::move(second));
        finish(std::move(first));

        // Notes of earlier tests are in the list too. Those with the same text share one key and
        // the last wins; the two texts looked up here are used by no other test.
        std::map<QString, QString> formatOfText;
        for (const auto &note : notes())
            formatOfText[note->text.value_or(QString())] =
                note->format ? note->format->titleText() : QString();
        QCOMPARE(formatOfText[u"Call the plumber."_s], u"To-Do List"_s);
        QCOMPARE(formatOfText[u"Water the plants."_s], u"Key Points"_s);
        QList<uint> progressIds;
        for (const auto &call : m_notifications.calls) {
            if (call.summary == u"Summary in progress"_s)
                progressIds << call.serverId;
        }
        QCOMPARE(progressIds.size(), 2);
        QVERIFY(progressIds[0] != progressIds[1]);
    }

    void answersWithoutANoteAreReported_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reported"); // "failed: reason start", or "no note"
        // Status 500 with a JSON body is still expected to count as an answer without a note; only
        // the last row is to be reported as a failed request.
        QTest::newRow("an error status")
            << uR"(status=500;body={"message":"The service broke."})"_s << u"no note"_s;
        QTest::newRow("a list is no note") << uR"(status=200;body=[1,2])"_s << u"no note"_s;
        QTest::newRow("a text that is not JSON") << uR"(status=200;body="not a note")"_s << u"failed: "_s;
    }

    void answersWithoutANoteAreReported()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reported);
        QVERIFY(m_server.queueFault(kTextPath, fault));
        QStringList reports;
        // Receiver of both connections. TranscriptionEvents is a singleton that outlives this
        // function, and the lambdas refer to the local reports; destroying this object on return
        // disconnects them.
        QObject listening;
        TranscriptionEvents &events = TranscriptionEvents::instance();
        connect(&events, &TranscriptionEvents::requestFailed, &listening,
                [&](const QString &reason) { reports << u"failed: "_s + reason; });
        connect(&events, &TranscriptionEvents::answeredWithoutNote, &listening,
                [&] { reports << u"no note"_s; });
        FormatRun run;
        QSignalSpy kept(&run, &FormatRun::noteKept);
        const size_t before = notes().size();
        // Announced just for the row that logs it, since QtTest fails a test whose expected
        // message does not come.
        if (reported.startsWith(u"failed"_s))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Transcription request failed"_s));
        finish(run.run(u"the sent text"_s, format(u"Key Points"_s)));
        // One report in total: a run must not raise both signals.
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().startsWith(reported), qPrintable(reports.first()));
        QVERIFY(!run.isRunning());
        QCOMPARE(kept.size(), 0);
        QCOMPARE(notes().size(), before);
    }
};

QTEST_MAIN(FormatRunTest)
#include "tst_format_run.moc"
