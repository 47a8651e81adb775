#include "recorder_controller.h"

#include "note_audio.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <exception>

#include "default_shortcuts.h"
#include "hot_key_facility.h"
#include "logging.h"
#include "microphone_choice.h"
#include "notification_service.h"
#include "pending_recording_controller.h"
#include "permission_service.h"
#include "platform_wording.h"
#include "preferences_util.h"
#include "recording_events.h"
#include "recording_ledger.h"
#include "service_events.h"
#include "shortcut_words.h"
#include "storage.h"
#include "task.h"
#include "window_facility.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

/// How long a new recording waits for its row in the recordings list before capture starts.
constexpr std::chrono::milliseconds kListedWait(500);

// The keys of the record or stop binding in force, in the desktop's words ("Cmd + Opt + S",
// "Ctrl + Super + Alt + S").
QString shortcutWords(const QString &id)
{
    return ShortcutWords::of(id, PlatformWording::Form::Word);
}

QCoro::Task<> toggleMainWindow()
{
    try {
        auto &window = WindowFacility::instance();
        if (window.isVisible()) {
            co_await window.hide();
        } else {
            co_await window.show();
            co_await window.focus();
        }
    } catch (const std::exception &e) {
        qCWarning(lcRecorder) << "Could not toggle the window:" << e.what();
    }
}
} // namespace

RecorderController *RecorderController::global()
{
    return ControllerRegistry::instance().ensure<RecorderController>(true);
}

RecorderController::RecorderController(std::unique_ptr<AudioRecorder> recorder)
    : m_capture(std::move(recorder))
{
    m_transcriptionStep = [this](QString) { return transcriptNote(); };
    // An input unplugged mid-recording ends it as a stop would: what was said so far is sent.
    connect(&m_capture, &RecordingCapture::interrupted, this, [this](const QString &why) {
        if (m_state == State::Recording || m_state == State::Paused)
            detach(endRecording(true, why + u" What was recorded is being transcribed."_s));
    });
    connect(&m_capture, &RecordingCapture::secondElapsed, this, [this](int seconds) {
        setRecordingDuration(seconds);
        // The pending list shows a recording cut short with the length it reached.
        RecordingLedger::instance().setDuration(QFileInfo(m_recordingPath).fileName(), seconds);
    });
    connect(&m_transcription, &RecordingTranscription::busyChanged, this,
            &RecorderController::updateProcessing);
    connect(&m_formatRun, &FormatRun::runningChanged, this, &RecorderController::updateProcessing);
    connect(&m_transcription, &RecordingTranscription::uploadProgressChanged, this,
            &RecorderController::uploadProgressChanged);
    connect(&m_transcription, &RecordingTranscription::noteKept, this,
            &RecorderController::clearSelectedFormatAfter);
    connect(&m_formatRun, &FormatRun::noteKept, this, &RecorderController::clearSelectedFormatAfter);
    connect(&m_capture, &RecordingCapture::amplitudeSampled, this, &RecorderController::amplitudeSampled);
    connect(&m_capture, &RecordingCapture::currentAmplitudeChanged, this,
            &RecorderController::currentAmplitudeChanged);
    // The next user of this computer must not get the last one's words.
    connect(&ServiceEvents::instance(), &ServiceEvents::signedOut, this, [this] {
        if (isRecording())
            detach(keepRecordingForLater());
    });
}

RecorderController::~RecorderController() = default;

void RecorderController::onStart()
{
    detach(_registerShortcuts());
    detach(loadRecordings());
}

void RecorderController::onStop()
{
    detach(HotKeyFacility::instance().unregisterAll());
    m_capture.halt(isPaused());
}

// ---- observable values ----

void RecorderController::setState(State state)
{
    if (m_state == state)
        return;
    const bool wasRecording = isRecording();
    const bool wasPaused = isPaused();
    m_state = state;
    Q_EMIT stateChanged();
    if (wasRecording != isRecording())
        Q_EMIT isRecordingChanged();
    if (wasPaused != isPaused())
        Q_EMIT isPausedChanged();
}

void RecorderController::setRecordingPath(const QString &path)
{
    if (m_recordingPath == path)
        return;
    m_recordingPath = path;
    Q_EMIT recordingPathChanged();
}

void RecorderController::setRecordingDuration(int seconds)
{
    if (m_recordingDuration == seconds)
        return;
    m_recordingDuration = seconds;
    Q_EMIT recordingDurationChanged();
}

void RecorderController::setRecordings(const QStringList &paths)
{
    if (m_recordings == paths)
        return;
    m_recordings = paths;
    Q_EMIT recordingsChanged();
}

void RecorderController::notifyFailure(const QString &title, const QString &body)
{
    qCWarning(lcRecorder).noquote() << title << "-" << body;
    detach(NotificationService::showNotification(title, body));
}

// ---- hot keys ----

QCoro::Task<> RecorderController::_registerShortcuts()
{
    QPointer<RecorderController> self(this);
    auto &hotKeys = HotKeyFacility::instance();
    // Told once, by the shortcuts of the signed-in user.
    if (!co_await hotKeys.isAvailable())
        co_return;
    if (!self)
        co_return;

    const QString recordId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Arguments of a co_await are named, not built in place: GCC 12 destroys a braced
    // temporary there twice.
    const HotKey record = DefaultShortcuts::recorderKey();
    const HotKeyPurpose recordPurpose{u"recorder-toggle"_s, u"Start, pause or resume recording"_s};
    std::function<void()> onRecordKey = [self] {
        if (!self)
            return;
        if (self->isRecording() && !self->isPaused())
            detach(self->pauseRecording());
        else if (self->isRecording() && self->isPaused())
            detach(self->resumeRecording());
        else
            detach(self->startRecording());
    };
    try {
        co_await hotKeys.registerHotKey(recordId, record, recordPurpose, std::move(onRecordKey));
        if (self)
            self->m_hotKeyIds << recordId;
    } catch (const std::exception &e) {
        qCWarning(lcRecorder) << "Could not register the record shortcut:" << e.what();
    }
    if (!self)
        co_return;

    const QString windowId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const HotKey window = DefaultShortcuts::windowKey();
    const HotKeyPurpose windowPurpose{u"window"_s, u"Show or hide the window"_s};
    std::function<void()> onWindowKey = [] { detach(toggleMainWindow()); };
    try {
        co_await hotKeys.registerHotKey(windowId, window, windowPurpose, std::move(onWindowKey));
        if (self)
            self->m_hotKeyIds << windowId;
    } catch (const std::exception &e) {
        qCWarning(lcRecorder) << "Could not register the window shortcut:" << e.what();
    }
}

// ---- operations ----

// Every operation below may see this controller destroyed during any of its awaits: it keeps
// what it still needs (the lock's guard, the recorder) in its own frame, its guards hold a
// QPointer rather than this, and it checks the QPointer after each await.

QCoro::Task<> RecorderController::startRecording(OutcomeReport report)
{
    if (isRecording()) {
        report.failed(u"A recording is already running."_s);
        co_return;
    }
    if (m_state == State::Starting) {
        // Opening the recorder screen starts one too: a press meanwhile hears how that went.
        if (report.isListened())
            m_startReports.push_back(std::move(report));
        co_return;
    }
    if (m_state == State::Finishing) {
        report.failed(u"The last recording is still being stopped; try again in a moment."_s);
        co_return;
    }
    // A start in progress absorbs further starts from here on.
    setState(State::Starting);
    m_startReports.clear();
    if (report.isListened())
        m_startReports.push_back(std::move(report));
    QPointer<RecorderController> self(this);
    auto turn = m_lock.acquire();
    const CoroutineLock::Guard held = co_await turn;
    if (!self)
        co_return;
    // Declared after the lock's guard: a start that did not come about is over before the lock
    // passes on.
    auto done = qScopeGuard([self] {
        if (!self)
            return;
        if (self->m_state == State::Starting)
            self->setState(State::Idle);
        self->tellStart({false, u"Recording could not start."_s});
    });

    const Outcome refused{false, u"Recording could not start: no microphone is available or allowed."_s};
    // Told before the user is asked to allow it: the answer to that may be a long time coming.
    std::function<void()> onRefused = [self, refused] {
        if (self)
            self->tellStart(refused);
    };
    const bool allowed = co_await PermissionService::requestMicrophonePermission(std::move(onRefused));
    if (!self)
        co_return;
    if (!allowed) {
        tellStart(refused);
        co_return;
    }
    const std::optional<QString> userId = co_await PreferencesUtil::getUserId();
    if (!self)
        co_return;
    const QString owner = PendingRecordingController::ownerOf(userId);
    RecordConfig config;
    const MicrophoneChoice::Input chosen = MicrophoneChoice::chosen(userId);
    if (MicrophoneChoice::isConnected(chosen.id)) {
        config.deviceId = chosen.id;
    } else {
        // Recording what the user says matters more than which microphone hears it.
        detach(MicrophoneChoice::notifyNotConnected(chosen));
    }
    QString file;
    try {
        setRecordingPath(_getFilePath());
        // Known before the first byte is written: a recording cut short by the end of the
        // process is found again at the next start.
        file = QFileInfo(m_recordingPath).fileName();
        PendingRecordingController::claim(file);
        RecordingLedger &ledger = RecordingLedger::instance();
        ledger.begin(file, owner, QDateTime::currentMSecsSinceEpoch());
        // A moment for the row to reach the disk, while the microphone is being opened anyway;
        // a database held by another process does not hold up the recording for long.
        auto listed = ledger.flushed(kListedWait);
        co_await listed;
        if (!self)
            co_return;
        QCoro::Task<> started = m_capture.start(config, m_recordingPath);
        co_await started;
        // A recorder left running here completes its file when the last owner lets it go.
        if (!self)
            co_return;
        // The user's words, for the user alone (the folder is already).
        QFile::setPermissions(m_recordingPath, QFile::ReadOwner | QFile::WriteOwner);
        setState(State::Recording);
        setRecordingDuration(0);
        m_capture.run();
        tellStart({true, u"Recording started."_s});
        QCoro::Task<> shown = NotificationService::inform(u"Recording Started"_s,
                                                          u"To Stop Press - "_s + shortcutWords(u"stop"_s));
        co_await shown;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        if (!isRecording() && !file.isEmpty()) {
            RecordingLedger::instance().forget(file);
            PendingRecordingController::release(file, false);
        }
        notifyFailure(u"Start Error"_s, errorText(e));
        tellStart({false, u"Recording could not start: "_s + errorText(e)});
    }
}

void RecorderController::tellStart(const Outcome &outcome)
{
    for (const OutcomeReport &report : std::exchange(m_startReports, {}))
        report.tell(outcome);
}

QCoro::Task<> RecorderController::pauseRecording(OutcomeReport report)
{
    return switchPause(true, std::move(report));
}

QCoro::Task<> RecorderController::resumeRecording(OutcomeReport report)
{
    return switchPause(false, std::move(report));
}

// Pausing and resuming mirror each other: the recorder, the flag, the clock and level feed, and
// the notification telling which key comes next.
QCoro::Task<> RecorderController::switchPause(bool pause, OutcomeReport report)
{
    QPointer<RecorderController> self(this);
    auto turn = m_lock.acquire();
    const CoroutineLock::Guard held = co_await turn;
    if (!self)
        co_return;
    if (!isRecording()) {
        report.failed(u"No recording is running."_s);
        co_return;
    }
    if (isPaused() == pause) {
        report.failed(pause ? u"The recording is paused already."_s : u"The recording is running already."_s);
        co_return;
    }
    try {
        QCoro::Task<> switched = pause ? m_capture.pause() : m_capture.resume();
        co_await switched;
        if (!self)
            co_return;
        setState(pause ? State::Paused : State::Recording);
        if (pause)
            m_capture.halt(true);
        else
            m_capture.proceed();
        report.succeeded(pause ? u"Recording paused."_s : u"Recording resumed."_s);
        QCoro::Task<> shown =
            pause ? NotificationService::inform(u"Recording Paused"_s,
                                                u"To Resume Press - "_s + shortcutWords(u"record"_s))
                  : NotificationService::inform(u"Recording Resumed"_s,
                                                u"To Stop Press - "_s + shortcutWords(u"stop"_s));
        co_await shown;
    } catch (const std::exception &e) {
        if (self)
            notifyFailure(pause ? u"Pause Error"_s : u"Resume Error"_s, errorText(e));
        report.failed(
            (pause ? u"The recording could not be paused: "_s : u"The recording could not be resumed: "_s) +
            errorText(e));
    }
}

QCoro::Task<> RecorderController::stopRecording(OutcomeReport report)
{
    return endRecording(true, QString(), std::move(report));
}

QCoro::Task<> RecorderController::keepRecordingForLater()
{
    return endRecording(false, QString());
}

QCoro::Task<> RecorderController::endRecording(bool send, QString why, OutcomeReport report)
{
    QPointer<RecorderController> self(this);
    auto turn = m_lock.acquire();
    CoroutineLock::Guard held = co_await turn;
    if (!self)
        co_return;
    if (!isRecording()) {
        report.failed(u"No recording is running."_s);
        co_return;
    }
    // From here until it is handed on, the recording must not be restarted by a start that
    // raced with its end, nor ended a second time.
    const State before = m_state;
    setState(State::Stopping);
    // Declared after the lock's guard: the end is over before the lock passes on. One that
    // failed with the input still open leaves the recording as it was.
    auto ending = qScopeGuard([self, before] {
        if (self)
            self->setState(self->m_state == State::Stopping ? before : State::Idle);
    });
    try {
        // Without a notification server the recording must still be stoppable.
        const QString body = !why.isEmpty() ? why
                             : send         ? u"Transcription in Progress"_s
                                            : u"It will be sent when you sign in again."_s;
        QCoro::Task<> shown = NotificationService::inform(u"Recording Stopped"_s, body);
        co_await shown;
        if (!self)
            co_return;
        QCoro::Task<> stopped = m_capture.stop();
        co_await stopped;
        if (!self)
            co_return;
        const QString file = QFileInfo(m_recordingPath).fileName();
        RecordingLedger::instance().setDuration(file, m_capture.elapsedSeconds());
        RecordingLedger::instance().setFormat(
            file, m_selectedFormat ? std::optional(m_selectedFormat->toJson()) : std::nullopt);
        setState(State::Finishing);
        m_capture.halt(false);
        report.succeeded(send ? u"Recording stopped; the note follows."_s
                              : u"Recording stopped; it is kept to be sent later."_s);
        co_await loadRecordings();
        if (!self)
            co_return;
        if (!send) {
            PendingRecordingController::release(file, false);
            co_return;
        }
        // A new recording may start while this one is transcribed.
        ending.dismiss();
        setState(State::Idle);
        held.unlock();
        Q_EMIT recordingFinished(m_recordingPath);
        if (!self)
            co_return;
        // A copy: the step's captures must outlive this controller while it runs.
        const TranscriptionStep step = m_transcriptionStep;
        if (step) {
            QCoro::Task<> transcription = step(m_recordingPath);
            co_await transcription;
        }
        if (!self)
            co_return;
        Q_EMIT RecordingEvents::instance().handedOn();
    } catch (const std::exception &e) {
        if (self)
            notifyFailure(u"Stop Error"_s, errorText(e));
        report.failed(u"The recording could not be stopped: "_s + errorText(e));
    }
}

QCoro::Task<> RecorderController::discardRecording()
{
    QPointer<RecorderController> self(this);
    auto turn = m_lock.acquire();
    const CoroutineLock::Guard held = co_await turn;
    if (!self)
        co_return;
    // A recording stopped meanwhile (a shortcut, the tray) has been handed on to be sent: its
    // file is no longer this screen's to delete.
    if (!isRecording())
        co_return;
    const State before = m_state;
    setState(State::Stopping);
    // A discard that failed leaves the recording as it was.
    auto ending = qScopeGuard([self, before] {
        if (self && self->m_state == State::Stopping)
            self->setState(before);
    });
    try {
        QCoro::Task<> stopped = m_capture.stop();
        co_await stopped;
        if (!self)
            co_return;
        if (!m_recordingPath.isEmpty() && QFileInfo::exists(m_recordingPath)) {
            if (!QFile::remove(m_recordingPath))
                throw std::runtime_error(QString(u"Could not delete "_s + m_recordingPath).toStdString());
        }
        if (!m_recordingPath.isEmpty()) {
            const QString file = QFileInfo(m_recordingPath).fileName();
            RecordingLedger::instance().forget(file);
            PendingRecordingController::release(file, false);
        }
        setState(State::Idle);
        setRecordingDuration(0);
        setRecordingPath(QString());
        m_capture.halt(false);
        detach(NotificationService::showNotification(u"Recording Discarded"_s,
                                                     u"Your recording has been deleted."_s));
        Q_EMIT RecordingEvents::instance().discarded();
    } catch (const std::exception &e) {
        if (self)
            notifyFailure(u"Discard Error"_s, u"Failed to discard recording: "_s + errorText(e));
    }
}

QCoro::Task<> RecorderController::loadRecordings()
{
    try {
        const QString folder = recordingsFolder();
        if (!Storage::makePrivateFolder(folder))
            throw std::runtime_error(QString(u"Could not create "_s + folder).toStdString());
        QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const QFileInfo &f) { return !f.fileName().endsWith(u".m4a"_s); }),
                      entries.end());
        std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
            return a.lastModified() > b.lastModified();
        });
        QStringList paths;
        for (const QFileInfo &f : entries)
            paths << f.absoluteFilePath();
        setRecordings(paths);
    } catch (const std::exception &e) {
        notifyFailure(u"Load Error"_s, u"Failed to load recordings: "_s + errorText(e));
    }
    co_return;
}

QString RecorderController::recordingsFolder()
{
    return NoteAudio::recordingsFolder();
}

QString RecorderController::_getFilePath()
{
    const QString folder = recordingsFolder();
    if (!Storage::makePrivateFolder(folder))
        throw std::runtime_error(QString(u"Could not create "_s + folder).toStdString());
    return folder + u"/record_"_s + QString::number(QDateTime::currentMSecsSinceEpoch()) + u".m4a"_s;
}

QString RecorderController::formatDuration(int seconds)
{
    const int m = seconds / 60;
    const int s = seconds - 60 * m;
    return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

// ---- QML entry points ----

void RecorderController::start()
{
    detach(startRecording());
}

void RecorderController::pause()
{
    detach(pauseRecording());
}

void RecorderController::resume()
{
    detach(resumeRecording());
}

void RecorderController::stop()
{
    detach(stopRecording());
}

void RecorderController::discard()
{
    detach(discardRecording());
}

void RecorderController::refreshRecordings()
{
    detach(loadRecordings());
}

} // namespace voxaly
