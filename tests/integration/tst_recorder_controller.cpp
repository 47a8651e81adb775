// The recorder's states, clock, level feed and the serialisation of overlapping requests,
// recording from the test desktop's virtual microphone (scripts/with-testenv.sh).

#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "common_dialog.h"
#include "navigator.h"
#include "pending_recording_controller.h"
#include "presenter.h"
#include "recorder_controller.h"
#include "recording_ledger.h"
#include "recording_notification_server.h"
#include "recording_presenter.h"
#include "service_events.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {
// Folds the controller's two flags into one value that a table row can name and a comparison can
// check.
enum class State { Idle, Recording, Paused };

// The platform's recorder, telling each call as it begins, so that a test can act while the
// call is in flight.
class ObservedRecorder : public AudioRecorder
{
public:
    // Wraps the recorder the platform factory returns. The callback must not be empty, since the
    // four transport calls below invoke it unconditionally.
    explicit ObservedRecorder(std::function<void(const QString &)> onCall)
        : m_real(AudioRecorder::create()), m_onCall(std::move(onCall))
    {
    }

    // The permission questions, the level and the two state getters go straight through, so they
    // raise no moment for a test to act on.
    QCoro::Task<bool> hasPermission() override { return m_real->hasPermission(); }
    QCoro::Task<MicrophonePermission> requestPermission() override { return m_real->requestPermission(); }
    QCoro::Task<> start(RecordConfig config, QString path) override
    {
        // Reported before the real recorder is touched. A callback that destroyed the controller
        // right here would delete this object in the middle of its own call, so callbacks have to
        // defer such work to the event loop.
        m_onCall(u"recorder start"_s);
        return m_real->start(config, std::move(path));
    }
    QCoro::Task<> pause() override
    {
        m_onCall(u"recorder pause"_s);
        return m_real->pause();
    }
    QCoro::Task<> resume() override
    {
        m_onCall(u"recorder resume"_s);
        return m_real->resume();
    }
    QCoro::Task<QString> stop() override
    {
        m_onCall(u"recorder stop"_s);
        return m_real->stop();
    }
    QCoro::Task<double> currentLevel() override { return m_real->currentLevel(); }
    bool isRecording() const override { return m_real->isRecording(); }
    bool isPaused() const override { return m_real->isPaused(); }
    void setInterruptionHandler(std::function<void(QString)> handler) override
    {
        // Interruptions go from the real recorder directly to the controller, past this wrapper
        // and its callback.
        m_real->setInterruptionHandler(std::move(handler));
    }

private:
    std::unique_ptr<AudioRecorder> m_real;
    std::function<void(const QString &)> m_onCall;
};
} // namespace
// Has to stand at global scope, outside the namespace, because it specialises a Qt template. The
// State column of stateTable_data needs the type registered as a metatype.
Q_DECLARE_METATYPE(State)

// Holds a transcription step until the test opens it.
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    // An emission is not remembered: a step that begins to wait after it stays suspended until the
    // next one.
    void opened();
};

// Drives a real controller through its coroutine calls and compares its state with what reached
// the outside: notifications at the test server, files in the recordings folder and the
// navigator's stack. Each test makes its own controller, while the server, the presenters and the
// navigator are shared, so init() puts the shared parts that tests change back to a known start.
// Some tests wait for each operation before the next, and others request several at once and then
// wait for them all, which puts the controller's ordering to the test.
class RecorderControllerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingNotificationServer> m_server;
    Presenter m_presenter;                   // shows what the services report, as beside the root view
    RecordingPresenter m_recordingPresenter; // and what the recorder reports

    // Asks isRecording() first, so Idle wins whatever the pause flag says. A paused recording must
    // still report isRecording() as true, or it would be read as Idle here.
    static State stateOf(const RecorderController &r)
    {
        if (!r.isRecording())
            return State::Idle;
        return r.isPaused() ? State::Paused : State::Recording;
    }

    // A folder that does not exist gives an empty list, so the count is 0 after init() has removed
    // it.
    static QStringList filesOnDisk()
    {
        return QDir(RecorderController::recordingsFolder()).entryList({u"*.m4a"_s}, QDir::Files);
    }

    // Hands back the running task without waiting for it, which lets destroyedDuringAnOperation()
    // have several in flight at once. Whatever is not one of the four names falls through to a
    // discard, so a new operation needs its own branch above the last line.
    static QCoro::Task<> run(RecorderController &recorder, const QString &operation)
    {
        if (operation == u"start"_s)
            return recorder.startRecording();
        if (operation == u"pause"_s)
            return recorder.pauseRecording();
        if (operation == u"resume"_s)
            return recorder.resumeRecording();
        if (operation == u"stop"_s)
            return recorder.stopRecording();
        return recorder.discardRecording();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without a session bus there is nowhere for the notification server to listen, and the
        // failure names the script to run instead of showing up later as missing notifications.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
        m_server = std::make_unique<RecordingNotificationServer>();
        QVERIFY(m_server->start());
    }

    void init()
    {
        // Hooks set by a test capture its local variables by reference. They are cleared here and
        // again in cleanup(), which also runs after a failed test, so that no later notification
        // calls into a finished stack frame.
        m_server->onNotify = nullptr;
        m_server->calls.clear();
        // File counts in the tests are absolute, so each test has to begin with no recordings from
        // the one before.
        QDir(RecorderController::recordingsFolder()).removeRecursively();
        Navigator::instance().reset();
    }

    void cleanup()
    {
        m_server->onNotify = nullptr;
        // A dialog left open would carry over into the next test, so it fails the test that opened
        // it.
        QCOMPARE(CommonDialog::instance().topDialog(), nullptr);
    }

    // A row gives the operations to run in order, the state they end in, the exact sequence of
    // notifications and the number of files left on disk. An operation that must be ignored shows
    // as one that adds no notification.
    void stateTable_data()
    {
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<State>("state");
        QTest::addColumn<QStringList>("notifications");
        QTest::addColumn<int>("files");

        // Summary and body are joined by a bar, the same form stateTable() builds from the
        // received calls. The texts must match character for character.
        const QString started = u"Recording Started|To Stop Press - Ctrl + Super + Alt + S"_s;
        const QString paused = u"Recording Paused|To Resume Press - Ctrl + Super + Alt + R"_s;
        const QString resumed = u"Recording Resumed|To Stop Press - Ctrl + Super + Alt + S"_s;
        const QString stopped = u"Recording Stopped|Transcription in Progress"_s;
        const QString discarded = u"Recording Discarded|Your recording has been deleted."_s;

        QTest::newRow("start") << QStringList{u"start"_s} << State::Recording << QStringList{started} << 1;
        // The second start must neither open another file nor notify again, hence one notification
        // and one file for two calls.
        QTest::newRow("start twice") << QStringList{u"start"_s, u"start"_s} << State::Recording
                                     << QStringList{started} << 1;
        QTest::newRow("pause") << QStringList{u"start"_s, u"pause"_s} << State::Paused
                               << QStringList{started, paused} << 1;
        QTest::newRow("pause twice") << QStringList{u"start"_s, u"pause"_s, u"pause"_s} << State::Paused
                                     << QStringList{started, paused} << 1;
        QTest::newRow("resume") << QStringList{u"start"_s, u"pause"_s, u"resume"_s} << State::Recording
                                << QStringList{started, paused, resumed} << 1;
        QTest::newRow("resume while running")
            << QStringList{u"start"_s, u"resume"_s} << State::Recording << QStringList{started} << 1;
        // A start does not stand in for a resume: the recording stays paused and nothing is
        // announced.
        QTest::newRow("start while paused") << QStringList{u"start"_s, u"pause"_s, u"start"_s}
                                            << State::Paused << QStringList{started, paused} << 1;
        QTest::newRow("stop") << QStringList{u"start"_s, u"stop"_s} << State::Idle
                              << QStringList{started, stopped} << 1;
        QTest::newRow("stop while paused") << QStringList{u"start"_s, u"pause"_s, u"stop"_s} << State::Idle
                                           << QStringList{started, paused, stopped} << 1;
        QTest::newRow("idle ignores pause, resume, stop")
            << QStringList{u"pause"_s, u"resume"_s, u"stop"_s} << State::Idle << QStringList{} << 0;
        // Two files, because the stopped recording is kept beside the new one. The new recording
        // therefore needs a path of its own.
        QTest::newRow("a new recording after a stop")
            << QStringList{u"start"_s, u"stop"_s, u"start"_s} << State::Recording
            << QStringList{started, stopped, started} << 2;
        // A discard takes the file with it, so the count falls from 1 to 0, whereas a stop leaves
        // it at 1.
        QTest::newRow("discard") << QStringList{u"start"_s, u"discard"_s} << State::Idle
                                 << QStringList{started, discarded} << 0;
        QTest::newRow("discard while paused") << QStringList{u"start"_s, u"pause"_s, u"discard"_s}
                                              << State::Idle << QStringList{started, paused, discarded} << 0;
    }

    // Waits for each operation before requesting the next, so the rows check single transitions.
    // Overlapping requests have their own tests below.
    void stateTable()
    {
        QFETCH(QStringList, operations);
        QFETCH(State, state);
        QFETCH(QStringList, notifications);
        QFETCH(int, files);

        RecorderController recorder;
        // Attached before the first operation, since a spy records only what is emitted during its
        // lifetime.
        QSignalSpy finished(&recorder, &RecorderController::recordingFinished);
        for (const QString &op : operations) {
            if (op == u"start"_s)
                QCoro::waitFor(recorder.startRecording());
            else if (op == u"pause"_s)
                QCoro::waitFor(recorder.pauseRecording());
            else if (op == u"resume"_s)
                QCoro::waitFor(recorder.resumeRecording());
            else if (op == u"stop"_s)
                QCoro::waitFor(recorder.stopRecording());
            else if (op == u"discard"_s)
                QCoro::waitFor(recorder.discardRecording());
        }
        QCOMPARE(stateOf(recorder), state);
        QStringList shown;
        // Waits for the count first, so that a notification still on its way is not taken for a
        // missing one. The order and the texts are compared afterwards.
        QTRY_COMPARE(m_server->calls.size(), notifications.size());
        for (const auto &call : std::as_const(m_server->calls))
            shown << call.summary + u'|' + call.body;
        QCOMPARE(shown, notifications);
        QCOMPARE(filesOnDisk().size(), files);

        // A stop counts only if something was started. The row that pauses, resumes and stops
        // while idle has a stop but no start, so both flags are false and none of the branches
        // below applies to it.
        const bool stopped = operations.contains(u"stop"_s) && operations.contains(u"start"_s);
        const bool discarded = operations.contains(u"discard"_s);
        // The final state is asked before the flags: start, stop, start contains a stop but ends
        // in Recording, so it belongs in this branch.
        if (state != State::Idle) {
            QVERIFY(QRegularExpression(u"/VoxalyRecordings/record_\\d{13}\\.m4a$"_s)
                        .match(recorder.recordingPath())
                        .hasMatch());
            QVERIFY(QFileInfo::exists(recorder.recordingPath()));
        } else if (discarded) {
            // A discard clears the path and the clock, unlike a stop, which keeps the path for the
            // checks in the next branch.
            QCOMPARE(recorder.recordingPath(), QString());
            QCOMPARE(recorder.recordingDuration(), 0);
            QCOMPARE(Navigator::instance().top()->screen, u"MainHomeScreen"_s);
        } else if (stopped) {
            // The path of the finished file is kept, handed on, and listed.
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.at(0).at(0).toString(), recorder.recordingPath());
            QVERIFY(QFileInfo::exists(recorder.recordingPath()));
            // The rows that reach this have one file, so it must be the first entry. With an empty
            // list value(0) gives an empty string and the comparison fails, where at(0) would
            // abort.
            QCOMPARE(recorder.recordings().value(0), recorder.recordingPath());
        }
        // Ends a recording that the row left running or paused, so the microphone is free for the
        // next row. When idle it does nothing.
        QCoro::waitFor(recorder.stopRecording());
    }

    // The three tasks are under way before the first is waited for, so the later starts arrive
    // while the first is unfinished and isRecording() alone may not yet hold them back.
    void overlappingStartsMakeOneRecording()
    {
        RecorderController recorder;
        auto first = recorder.startRecording();
        auto second = recorder.startRecording();
        auto third = recorder.startRecording();
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QCoro::waitFor(std::move(third));
        QVERIFY(recorder.isRecording());
        QCOMPARE(m_server->summaries(), QStringList{u"Recording Started"_s});
        QCOMPARE(filesOnDisk().size(), 1);
        QCoro::waitFor(recorder.stopRecording());
    }

    // A start that arrives during a stop has no effect, even once the stop is done. Otherwise the
    // state would end as Recording, with a second start notification and a second file.
    void startRacingAStopDoesNotRestart()
    {
        RecorderController recorder;
        QCoro::waitFor(recorder.startRecording());
        auto stop = recorder.stopRecording();
        auto start = recorder.startRecording();
        QCoro::waitFor(std::move(stop));
        QCoro::waitFor(std::move(start));
        QVERIFY(!recorder.isRecording());
        QCOMPARE(m_server->summaries(), (QStringList{u"Recording Started"_s, u"Recording Stopped"_s}));
        QCOMPARE(filesOnDisk().size(), 1);
    }

    // Here the requests made during another operation must be carried out, not dropped: the pause
    // and the stop apply to the recording that the start is still bringing up. The three summaries
    // prove that they ran one after another in the order requested.
    void stopRequestedDuringStartEndsTheRecording()
    {
        RecorderController recorder;
        auto start = recorder.startRecording();
        auto pause = recorder.pauseRecording();
        auto stop = recorder.stopRecording();
        QCoro::waitFor(std::move(start));
        QCoro::waitFor(std::move(pause));
        QCoro::waitFor(std::move(stop));
        QVERIFY(!recorder.isRecording());
        QVERIFY(!recorder.isPaused());
        QCOMPARE(m_server->summaries(),
                 (QStringList{u"Recording Started"_s, u"Recording Paused"_s, u"Recording Stopped"_s}));
        QVERIFY(QFileInfo::exists(recorder.recordingPath()));
    }

    void clockCountsRecordedSecondsOnly()
    {
        RecorderController recorder;
        // Collects the value at each change signal, so a skipped, repeated or backward tick shows
        // in the list even if the final duration is right.
        QList<int> seen;
        connect(&recorder, &RecorderController::recordingDurationChanged, this,
                [&] { seen << recorder.recordingDuration(); });
        QCoro::waitFor(recorder.startRecording());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.recordingDuration(), 5, 15000);
        QCoro::waitFor(recorder.pauseRecording());
        // Longer than one tick of the clock, so a clock that kept running through the pause would
        // have moved on from 5 by now.
        QTest::qWait(1500);
        QCOMPARE(recorder.recordingDuration(), 5);
        QCoro::waitFor(recorder.resumeRecording());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.recordingDuration(), 8, 15000);
        QCoro::waitFor(recorder.stopRecording());
        QCOMPARE(recorder.recordingDuration(), 8);
        // Five seconds before the pause and three after it give 1 to 8 without a gap or a repeat.
        // Compared before the second start, so that the clock's return to 0 cannot enter the list.
        QCOMPARE(seen, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        // Only a new start sets the clock back.
        QCoro::waitFor(recorder.startRecording());
        QCOMPARE(recorder.recordingDuration(), 0);
        QCoro::waitFor(recorder.stopRecording());
    }

    // Pausing repeats the last level once and then falls silent. Stopping sends a final 0.0 and
    // then falls silent.
    void levelFeedOnPauseAndStop()
    {
        RecorderController recorder;
        QList<double> feed;
        connect(&recorder, &RecorderController::amplitudeSampled, this,
                [&](LevelSample s) { feed << s.current; });
        QCoro::waitFor(recorder.startRecording());
        // Enough samples must have come in for the two entries compared after the pause to exist.
        QTRY_VERIFY_WITH_TIMEOUT(feed.size() >= 5, 10000);
        // The idle virtual microphone delivers digital silence, which reads as the floor.
        QCOMPARE(feed.last(), -160.0);
        QCOMPARE(recorder.currentAmplitude().current, feed.last());

        QCoro::waitFor(recorder.pauseRecording());
        // Taken right after the pause has finished, so it includes the repeated sample. With 7
        // entries, index 6 is the repeat and index 5 the level before it.
        const int atPause = feed.size();
        QCOMPARE(feed.at(atPause - 1), feed.at(atPause - 2)); // the last level, once more
        // At 20 samples a second, 300 ms would bring about 6 more if the feed were still running.
        QTest::qWait(300);
        QCOMPARE(feed.size(), atPause); // nothing while paused

        QCoro::waitFor(recorder.resumeRecording());
        QTRY_VERIFY_WITH_TIMEOUT(feed.size() >= atPause + 3, 10000);
        QCoro::waitFor(recorder.stopRecording());
        // The closing 0.0 is a reset value, not a measured level: silence from this microphone
        // reads as -160.0.
        QCOMPARE(feed.last(), 0.0);
        QCOMPARE(recorder.currentAmplitude().current, 0.0);
        const int atStop = feed.size();
        QTest::qWait(300);
        QCOMPARE(feed.size(), atStop);
    }

    // The recorder screen draws one bar per sample: 20 for each recorded second, never a
    // burst, whatever else the thread wakes for. Counted against the recorder's own clock.
    void levelsComeAtTheScreensRate()
    {
        RecorderController recorder;
        int samples = 0;
        // Holds the running sample count as it stood when the clock reached each second, keyed by
        // that second.
        QMap<int, int> samplesAtSecond;
        connect(&recorder, &RecorderController::amplitudeSampled, this, [&] { ++samples; });
        connect(&recorder, &RecorderController::recordingDurationChanged, this,
                [&] { samplesAtSecond[recorder.recordingDuration()] = samples; });
        QCoro::waitFor(recorder.startRecording());
        QTRY_VERIFY_WITH_TIMEOUT(samplesAtSecond.contains(4), 15000);
        QCoro::waitFor(recorder.stopRecording());
        // Measured from second 1 to second 4, which leaves out the irregular first second. With 18
        // samples at second 1 and 78 at second 4, the result is 60 / 3 = 20.
        const double perSecond = (samplesAtSecond.value(4) - samplesAtSecond.value(1)) / 3.0;
        qInfo() << "levels per recorded second:" << perSecond;
        // Over the three seconds this allows 45 to 63 samples. The lower side is wider, as a busy
        // machine may lose some, while the upper side is tight so that a burst fails.
        QVERIFY2(perSecond >= 15 && perSecond <= 21, qPrintable(QString::number(perSecond)));
    }

    void stopHandsTheFileOnThenGoesBack()
    {
        Navigator::instance().setFirstPage(u"MainHomeScreen"_s);
        // Gives a depth of 2, so the step can tell whether the controller has already gone back
        // when the transcription begins.
        Navigator::instance().push(u"RecorderScreen"_s);
        RecorderController recorder;
        QString transcribed;
        // Starts at 0, a depth the stack cannot have here, so a step that never ran fails the
        // comparison with 2.
        int depthDuringTranscription = 0;
        bool startedDuringTranscription = false;
        recorder.setTranscriptionStep([&](QString path) -> QCoro::Task<> {
            transcribed = path;
            depthDuringTranscription = Navigator::instance().depth();
            // A new recording may begin while the last one is being transcribed.
            co_await recorder.startRecording();
            startedDuringTranscription = recorder.isRecording();
            // Ends the inner recording so that none is left running when the outer stop returns.
            co_await recorder.discardRecording();
        });
        QCoro::waitFor(recorder.startRecording());
        // Read before the stop, because the step's own start and discard replace and then clear
        // the controller's path before stopRecording() is finished.
        const QString path = recorder.recordingPath();
        QCoro::waitFor(recorder.stopRecording());
        QCOMPARE(transcribed, path);
        QCOMPARE(depthDuringTranscription, 2);
        QVERIFY(startedDuringTranscription);
    }

    void destroyedDuringAnOperation_data()
    {
        // Operations finished first; operations requested together, the first one awaiting
        // `at` when the controller is destroyed and the others waiting for their turn.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("pending");
        // Must equal one of the moments reported during the test: a text from ObservedRecorder, a
        // notification's summary, or the step's own "transcription". The exception is "first
        // samples", which nothing reports and which the test derives by watching for the file.
        QTest::addColumn<QString>("at");

        const QStringList none;
        const QStringList started{u"start"_s};
        QTest::newRow("start, waiting for the first samples")
            << none << QStringList{u"start"_s} << u"first samples"_s;
        // The pause is requested while the start still runs, so the controller goes away with one
        // operation active and another queued behind it.
        QTest::newRow("start, recorder starting, a pause waiting")
            << none << QStringList{u"start"_s, u"pause"_s} << u"recorder start"_s;
        QTest::newRow("start, notification posted")
            << none << QStringList{u"start"_s} << u"Recording Started"_s;
        QTest::newRow("pause, notification posted")
            << started << QStringList{u"pause"_s} << u"Recording Paused"_s;
        QTest::newRow("resume, notification posted")
            << QStringList{u"start"_s, u"pause"_s} << QStringList{u"resume"_s} << u"Recording Resumed"_s;
        QTest::newRow("stop, notification posted")
            << started << QStringList{u"stop"_s} << u"Recording Stopped"_s;
        QTest::newRow("stop, recorder stopping, a discard waiting")
            << started << QStringList{u"stop"_s, u"discard"_s} << u"recorder stop"_s;
        QTest::newRow("stop, transcription running")
            << started << QStringList{u"stop"_s} << u"transcription"_s;
        QTest::newRow("discard, recorder stopping")
            << started << QStringList{u"discard"_s} << u"recorder stop"_s;
    }

    // The operations in before run to their end, then those in pending are requested together.
    // Recorder calls, notifications and the transcription step all report to onMoment, and the one
    // that matches the row's moment queues the destruction. Each pending task must still finish,
    // and a new controller must then be able to record.
    void destroyedDuringAnOperation()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, pending);
        QFETCH(QString, at);

        std::unique_ptr<RecorderController> recorder;
        // Keeps moments from the preparing operations from destroying the controller, and is
        // cleared on first use so that the destruction is queued once.
        bool armed = false;
        Gate gate;
        // Destroyed from the event loop, while the operation is suspended: nothing of the
        // controller is on the stack then. The gate lets a waiting transcription go on.
        auto destroy = [&] {
            if (!armed)
                return;
            armed = false;
            QMetaObject::invokeMethod(
                this,
                [&] {
                    // The controller goes first and the gate opens second, so a waiting
                    // transcription resumes when its controller no longer exists. In the rows
                    // without one, nothing listens to the gate and the signal has no effect.
                    recorder.reset();
                    Q_EMIT gate.opened();
                },
                Qt::QueuedConnection);
        };
        // The file exists once the encoder has opened it; the recorder then waits for the
        // microphone's first samples.
        QTimer fileWatch;
        // A zero interval checks on each pass of the event loop, to catch the short time between
        // the file's creation and the arrival of the first samples.
        fileWatch.setInterval(0);
        connect(&fileWatch, &QTimer::timeout, this, [&] {
            // The pointer is tested first because the timer runs independently of the controller's
            // lifetime.
            if (recorder && QFileInfo::exists(recorder->recordingPath())) {
                fileWatch.stop();
                destroy();
            }
        });
        auto onMoment = [&](const QString &moment) {
            // This moment lies inside the recorder's start, after the call has been reported, so
            // the report only begins the watch on the file.
            if (at == u"first samples"_s && moment == u"recorder start"_s && armed)
                fileWatch.start();
            else if (moment == at)
                destroy();
        };
        // The server and the recorder wrapper share one callback, so a row can name a notification
        // or a recorder call in the same column.
        m_server->onNotify = onMoment;
        recorder = std::make_unique<RecorderController>(std::make_unique<ObservedRecorder>(onMoment));

        // The step's captures are used after the controller is gone.
        auto transcribed = std::make_shared<bool>(false);
        recorder->setTranscriptionStep([&gate, &onMoment, transcribed](QString) -> QCoro::Task<> {
            // Reported before the wait on the gate begins. That works because the destruction is
            // queued: the step is suspended on the gate by the time the event loop opens it.
            onMoment(u"transcription"_s);
            auto opened = qCoro(&gate, &Gate::opened);
            co_await opened;
            *transcribed = true;
        });

        for (const QString &op : before)
            QCoro::waitFor(run(*recorder, op));
        // The non-empty lists in before all begin with a start and none ends the recording, so it
        // must be running or paused at this point.
        QCOMPARE(recorder->isRecording(), !before.isEmpty());
        // Set before the requests are made, since the awaited moment may come as early as the call
        // to run().
        armed = true;
        // Owns the tasks while the controller disappears under them, so that each can be waited
        // for afterwards.
        std::vector<QCoro::Task<>> tasks;
        for (const QString &op : pending)
            tasks.push_back(run(*recorder, op));
        // Every operation comes to its end, the ones that waited for their turn included.
        for (auto &task : tasks)
            QCoro::waitFor(std::move(task));
        m_server->onNotify = nullptr;
        // Guards against a row that passes without testing anything: if its moment never came, the
        // controller would still exist here.
        QVERIFY2(!recorder, "the controller was destroyed while an operation was in flight");
        // Just the row destroyed during transcription gets to the end of the step. In the other
        // rows that stop, the controller is gone before the step is reached, so it must not run at
        // all.
        QCOMPARE(*transcribed, at == u"transcription"_s);
        // Losing the controller must not be reported to the user as a failed recording.
        for (const QString &summary : m_server->summaries())
            QVERIFY2(!summary.endsWith(u"Error"_s), qPrintable(summary));

        // The microphone and the encoder are free for the next recording.
        RecorderController next;
        QCoro::waitFor(next.startRecording());
        QVERIFY(next.isRecording());
        QCoro::waitFor(next.discardRecording());
        QVERIFY(!next.isRecording());
    }

    // Requests the discard right behind the stop, so by its turn the recording has been finished
    // and handed on. It must then leave file, ledger and notifications as they are.
    void aDiscardConfirmedAfterTheStopLeavesTheRecordingAlone()
    {
        Navigator::instance().setFirstPage(u"MainHomeScreen"_s);
        Navigator::instance().push(u"RecorderScreen"_s);
        RecorderController recorder;
        // Holds the transcription open, so the discard is tested while the finished file is still
        // in use.
        Gate gate;
        bool uploading = false;
        recorder.setTranscriptionStep([&gate, &uploading](QString) -> QCoro::Task<> {
            uploading = true;
            auto opened = qCoro(&gate, &Gate::opened);
            co_await opened;
        });
        QCoro::waitFor(recorder.startRecording());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.recordingDuration(), 1, 5000);
        const QString path = recorder.recordingPath();
        const QString file = QFileInfo(path).fileName();
        // The tray stops the recording while the discard dialog is open; the user confirms it.
        const bool ledgered = RecordingLedger::instance().entry(file).has_value();
        const qsizetype discards = m_server->summaries().count(u"Recording Discarded"_s);
        auto stopping = recorder.stopRecording();
        auto discarding = recorder.discardRecording();
        QTRY_VERIFY(uploading);
        // Finishes while the gate is still closed, which shows that a discard does not wait for
        // the transcription to end.
        QCoro::waitFor(std::move(discarding));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(RecordingLedger::instance().entry(file).has_value(), ledgered);
        // Opened only after the file has been checked with the step suspended. The checks are
        // repeated once the stop is complete, in case a deletion was merely put off.
        Q_EMIT gate.opened();
        QCoro::waitFor(std::move(stopping));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(m_server->summaries().count(u"Recording Discarded"_s), discards);
    }

    // Signing out ends the recording and keeps its file, but does not run the transcription step.
    void signingOutKeepsTheRecordingForItsOwner()
    {
        RecorderController recorder;
        bool sent = false;
        recorder.setTranscriptionStep([&sent](QString) -> QCoro::Task<> {
            sent = true;
            co_return;
        });
        QCoro::waitFor(recorder.startRecording());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.recordingDuration(), 1, 5000);
        const QString path = recorder.recordingPath();
        Q_EMIT ServiceEvents::instance().signedOut();
        // The signal gives no task to wait for, so the test polls until the controller has stopped
        // by itself.
        QTRY_VERIFY(!recorder.isRecording());
        // The file must hold data, not merely exist, for it to be of use later.
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(!sent);
        // Handed back: listed and sent from the pending recordings when its owner returns.
        QVERIFY(!PendingRecordingController::isClaimed(QFileInfo(path).fileName()));
        QTRY_VERIFY(m_server->summaries().contains(u"Recording Stopped"_s));
    }

    void discardWhenTheFileIsGone()
    {
        Navigator::instance().setFirstPage(u"MainHomeScreen"_s);
        Navigator::instance().push(u"RecorderScreen"_s);
        RecorderController recorder;
        QCoro::waitFor(recorder.startRecording());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.recordingDuration(), 1, 5000);
        // Removes the file under the running recorder. Linux allows this while it is open, so the
        // recorder notices nothing and the discard finds no file to delete.
        QVERIFY(QFile::remove(recorder.recordingPath()));
        QCoro::waitFor(recorder.discardRecording());
        QVERIFY(!recorder.isRecording());
        QCOMPARE(recorder.recordingPath(), QString());
        QCOMPARE(recorder.recordingDuration(), 0);
        // The recorder screen has been left, from depth 2 back to 1, so a missing file does not
        // keep the user on it.
        QCOMPARE(Navigator::instance().depth(), 1);
        QCOMPARE(Navigator::instance().top()->screen, u"MainHomeScreen"_s);
        QVERIFY(m_server->summaries().contains(u"Recording Started"_s));
        QTRY_COMPARE(m_server->summaries().last(), u"Recording Discarded"_s);
    }
};

// Runs the tests with a QCoreApplication: there is an event loop for timers, D-Bus and coroutines,
// but no GUI. The moc file is included below because the Q_OBJECT classes are defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(RecorderControllerTest)
#include "tst_recorder_controller.moc"
