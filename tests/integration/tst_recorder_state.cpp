// The recorder's one state, followed through every operation on a real recording from the test
// desktop's virtual microphone (scripts/with-testenv.sh): the trail of states each sequence
// passes through, the isRecording and isPaused that QML reads from it, a start that comes while
// a recording is being finished, and a stop or discard that fails half-way.

#include <QCoroTask>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <stdexcept>

#include "navigator.h"
#include "recorder_controller.h"
#include "recording_notification_server.h"
#include "service_events.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

using State = RecorderController::State;
using Trail = QList<State>;

namespace {

// The platform's recorder, whose stop can be made to fail after the real one has stopped (a
// file that cannot be completed), which the real one does only on a broken disk.
class FailingStopRecorder : public AudioRecorder
{
public:
    // Apart from stop(), each call goes straight to the real recorder, so states and files come
    // from a real recording.
    QCoro::Task<bool> hasPermission() override { return m_real->hasPermission(); }
    QCoro::Task<MicrophonePermission> requestPermission() override { return m_real->requestPermission(); }
    QCoro::Task<> start(RecordConfig config, QString path) override { return m_real->start(config, path); }
    QCoro::Task<> pause() override { return m_real->pause(); }
    QCoro::Task<> resume() override { return m_real->resume(); }
    QCoro::Task<QString> stop() override
    {
        // Thrown before the real stop() is called, so the real recorder keeps its recording and a
        // later call with failStop cleared can still end it.
        if (failStop)
            throw std::runtime_error("the file could not be completed");
        return m_real->stop();
    }
    QCoro::Task<double> currentLevel() override { return m_real->currentLevel(); }
    bool isRecording() const override { return m_real->isRecording(); }
    bool isPaused() const override { return m_real->isPaused(); }
    void setInterruptionHandler(std::function<void(QString)> handler) override
    {
        // The handler goes to the real recorder itself, so interruptions reach the controller
        // without passing through this class.
        m_real->setInterruptionHandler(std::move(handler));
    }

    // Public so that a test can switch the failure on and off after the controller has taken
    // ownership of the recorder.
    bool failStop = false;

private:
    std::unique_ptr<AudioRecorder> m_real = AudioRecorder::create();
};

} // namespace

// Runs named operations on a RecorderController and compares the states it reports through
// stateChanged with an expected trail. Most cases use the platform's recorder directly; the
// failure case puts a FailingStopRecorder in between. Each test makes its own controller, while
// the notification server lives for the whole run and init() resets the recordings folder and the
// navigator.
class RecorderStateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingNotificationServer> m_server;

    // Turns the operation names of the data rows into calls, so a row can describe a whole
    // sequence as a list of strings. The caller has to wait for the returned task.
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
        if (operation == u"keep"_s)
            return recorder.keepRecordingForLater();
        // Reached by "discard", the one name used in the rows that is not compared above.
        return recorder.discardRecording();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
        m_server = std::make_unique<RecordingNotificationServer>();
        QVERIFY(m_server->start());
    }

    void init()
    {
        // Recordings are real files on disk, so those of the test before are removed first.
        QDir(RecorderController::recordingsFolder()).removeRecursively();
        Navigator::instance().reset();
    }

    // Each row pairs a list of operations with the states expected after the initial Idle, which
    // is not listed because no change reports it. An operation that is ignored adds nothing to the
    // trail.
    void trails_data()
    {
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<Trail>("trail");

        const State idle = State::Idle;
        const State starting = State::Starting;
        const State recording = State::Recording;
        const State paused = State::Paused;
        const State stopping = State::Stopping;
        const State finishing = State::Finishing;

        QTest::newRow("start") << QStringList{u"start"_s} << Trail{starting, recording};
        // The second start comes while the state is Recording and must leave no trace, so the
        // trail equals that of a single start.
        QTest::newRow("start twice") << QStringList{u"start"_s, u"start"_s} << Trail{starting, recording};
        QTest::newRow("pause and resume") << QStringList{u"start"_s, u"pause"_s, u"resume"_s}
                                          << Trail{starting, recording, paused, recording};
        QTest::newRow("pause twice") << QStringList{u"start"_s, u"pause"_s, u"pause"_s}
                                     << Trail{starting, recording, paused};
        // Finishing is the stage in which the recording is handed on, so stop and keep pass
        // through it.
        QTest::newRow("stop") << QStringList{u"start"_s, u"stop"_s}
                              << Trail{starting, recording, stopping, finishing, idle};
        QTest::newRow("stop while paused") << QStringList{u"start"_s, u"pause"_s, u"stop"_s}
                                           << Trail{starting, recording, paused, stopping, finishing, idle};
        QTest::newRow("kept for later")
            << QStringList{u"start"_s, u"keep"_s} << Trail{starting, recording, stopping, finishing, idle};
        // A discarded recording has nothing to hand on: the trail goes from Stopping to Idle
        // without Finishing.
        QTest::newRow("discard") << QStringList{u"start"_s, u"discard"_s}
                                 << Trail{starting, recording, stopping, idle};
        QTest::newRow("discard while paused") << QStringList{u"start"_s, u"pause"_s, u"discard"_s}
                                              << Trail{starting, recording, paused, stopping, idle};
        // An empty trail means that stateChanged was not emitted at all.
        QTest::newRow("idle ignores the rest")
            << QStringList{u"pause"_s, u"resume"_s, u"stop"_s, u"keep"_s, u"discard"_s} << Trail{};
        QTest::newRow("a second recording")
            << QStringList{u"start"_s, u"stop"_s, u"start"_s}
            << Trail{starting, recording, stopping, finishing, idle, starting, recording};
    }

    void trails()
    {
        QFETCH(QStringList, operations);
        QFETCH(Trail, trail);

        RecorderController recorder;
        // An empty step stands in for transcription, so Finishing can end without any service
        // being called.
        recorder.setTranscriptionStep([](QString) -> QCoro::Task<> { co_return; });
        Trail seen;
        QList<bool> recordingChanges;
        QList<bool> pausedChanges;
        connect(&recorder, &RecorderController::stateChanged, this, [&] {
            seen << recorder.state();
            // What QML reads follows the state at every step.
            const State s = recorder.state();
            // Stopping still counts as recording but no longer as paused. For start, pause, stop
            // the trail is Starting, Recording, Paused, Stopping, Finishing, Idle; isRecording
            // reads false, true, true, true, false, false and isPaused is true only at the third
            // step.
            QCOMPARE(recorder.isRecording(),
                     s == State::Recording || s == State::Paused || s == State::Stopping);
            QCOMPARE(recorder.isPaused(), s == State::Paused);
        });
        connect(&recorder, &RecorderController::isRecordingChanged, this,
                [&] { recordingChanges << recorder.isRecording(); });
        connect(&recorder, &RecorderController::isPausedChanged, this,
                [&] { pausedChanges << recorder.isPaused(); });

        // Each operation is finished before the next begins, so the trail does not depend on
        // timing.
        for (const QString &operation : operations)
            QCoro::waitFor(run(recorder, operation));
        QCOMPARE(seen, trail);

        // Each derived property tells only of a real change: its values alternate, starting
        // from the idle recorder's false, and end where the state does.
        bool wasRecording = false;
        // For start, pause, resume the recording list is just true, while the paused list is true,
        // false. A signal sent without a change would repeat a value and fail here.
        for (bool now : std::as_const(recordingChanges)) {
            QVERIFY(now != wasRecording);
            wasRecording = now;
        }
        QCOMPARE(wasRecording, recorder.isRecording());
        bool wasPaused = false;
        for (bool now : std::as_const(pausedChanges)) {
            QVERIFY(now != wasPaused);
            wasPaused = now;
        }
        QCOMPARE(wasPaused, recorder.isPaused());
        // Rows such as "start" end with a recording still running; this ends it. For an idle
        // recorder it does nothing.
        QCoro::waitFor(recorder.discardRecording());
    }

    // Calls startRecording() from inside the stateChanged signal, which is how the test catches
    // the short Finishing state.
    void aStartWhileFinishingIsRefused()
    {
        RecorderController recorder;
        recorder.setTranscriptionStep([](QString) -> QCoro::Task<> { co_return; });
        std::optional<Outcome> told;
        connect(&recorder, &RecorderController::stateChanged, this, [&] {
            // Only the first Finishing is used; once an outcome has been told, later state changes
            // are left alone.
            if (recorder.state() != State::Finishing || told)
                return;
            OutcomeReport report([&](Outcome outcome) { told = outcome; });
            QCoro::waitFor(recorder.startRecording(report));
        });
        QCoro::waitFor(recorder.startRecording());
        QCoro::waitFor(recorder.stopRecording());
        QVERIFY(told.has_value());
        QVERIFY(!told->ok);
        QCOMPARE(told->message, u"The last recording is still being stopped; try again in a moment."_s);
        // The refused start neither kept the first recording from reaching Idle nor began one of
        // its own.
        QCOMPARE(recorder.state(), State::Idle);
        // Once the recording is handed on, the next one starts.
        QCoro::waitFor(recorder.startRecording());
        QCOMPARE(recorder.state(), State::Recording);
        QCoro::waitFor(recorder.discardRecording());
    }

    void aFailedEndLeavesTheRecordingAsItWas_data()
    {
        QTest::addColumn<bool>("pausedFirst");
        QTest::addColumn<QString>("operation");
        QTest::newRow("stop while recording") << false << u"stop"_s;
        QTest::newRow("stop while paused") << true << u"stop"_s;
        QTest::newRow("discard while recording") << false << u"discard"_s;
        QTest::newRow("discard while paused") << true << u"discard"_s;
    }

    // A stop or discard that throws must put the controller back in the state it had, Recording or
    // Paused, with the same path, so that the same operation can be repeated.
    void aFailedEndLeavesTheRecordingAsItWas()
    {
        QFETCH(bool, pausedFirst);
        QFETCH(QString, operation);
        auto owned = std::make_unique<FailingStopRecorder>();
        // The plain pointer is taken before ownership moves to the controller and is valid only
        // while the controller lives.
        FailingStopRecorder *platform = owned.get();
        RecorderController recorder(std::move(owned));
        recorder.setTranscriptionStep([](QString) -> QCoro::Task<> { co_return; });
        QCoro::waitFor(recorder.startRecording());
        if (pausedFirst)
            QCoro::waitFor(recorder.pauseRecording());
        const State before = recorder.state();
        const QString path = recorder.recordingPath();

        // Set only now, so that starting and pausing run undisturbed and only the ending fails.
        platform->failStop = true;
        // Covers one warning, from the failing attempt.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"(Stop|Discard) Error"_s));
        QCoro::waitFor(run(recorder, operation));
        QCOMPARE(recorder.state(), before);
        QCOMPARE(recorder.recordingPath(), path);

        // The recording can still be ended once the recorder works again.
        platform->failStop = false;
        QCoro::waitFor(run(recorder, operation));
        QCOMPARE(recorder.state(), State::Idle);
        // Both operations end in Idle, but only stop leaves the file: for "stop" it must exist,
        // for "discard" it must be gone.
        QCOMPARE(QFileInfo::exists(path), operation == u"stop"_s);
    }
};

QTEST_GUILESS_MAIN(RecorderStateTest)
#include "tst_recorder_state.moc"
