#include "sound_controller.h"

#include <QAudioOutput>
#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "controller_registry.h"
#include "logging.h"
#include "network_repository.h"
#include "note_audio.h"
#include "note_controller.h"
#include "service_events.h"
#include "signal_wait.h"
#include "task.h"
#include "tempo_renderer.h"
#include "track_download.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
constexpr std::chrono::milliseconds kSeekableWait{10000};

QString msText(qint64 ms)
{
    return QString::number(ms) + u"ms"_s;
}

bool hasSettled(const QMediaPlayer &player)
{
    switch (player.mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
    case QMediaPlayer::InvalidMedia:
        return true;
    default:
        return player.error() != QMediaPlayer::NoError;
    }
}

QString failureOf(const QMediaPlayer &player)
{
    if (player.error() != QMediaPlayer::NoError)
        return player.errorString().isEmpty() ? u"playback error %1"_s.arg(int(player.error()))
                                              : player.errorString();
    if (player.mediaStatus() == QMediaPlayer::InvalidMedia)
        return u"the audio cannot be played"_s;
    return {};
}

struct RenderOutcome
{
    QString failure; // empty on success
    qint64 trackDurationMs = 0;
};

RenderOutcome renderCopy(QString source, double rate, QString path,
                         std::shared_ptr<std::atomic_bool> cancelled)
{
    try {
        const auto renderer = TempoRenderer::create();
        const TempoRenderer::Result result = renderer->render(source, rate, path, *cancelled);
        return {{}, qint64(result.sourceDurationMs)};
    } catch (const std::exception &e) {
        return {QString::fromUtf8(e.what()), 0};
    }
}
} // namespace

SoundController::SoundController()
    : m_output(std::make_unique<QAudioOutput>()), m_player(std::make_unique<QMediaPlayer>())
{
    m_player->setAudioOutput(m_output.get());
    // The next user of this computer does not hear the last one's note.
    connect(&ServiceEvents::instance(), &ServiceEvents::signedOut, this, &SoundController::stop);
}

SoundController::~SoundController()
{
    releasePlayer();
}

SoundController *SoundController::global()
{
    // Kept for the whole run: playback goes on when the note screen is left.
    return ControllerRegistry::instance().ensure<SoundController>(true);
}

void SoundController::onStart()
{
    initPlayer();
}

void SoundController::onStop()
{
    releasePlayer();
}

void SoundController::initPlayer()
{
    if (!m_player || m_subscriptions.front())
        return;
    QMediaPlayer *player = m_player.get();
    m_subscriptions[0] = connect(player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        // While a copy is swapped in, its start is no place the listener is at.
        if (!m_switch)
            setPosition(toTrackTime(position));
    });
    m_subscriptions[1] = connect(player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        // A new source reports 0 until it is read; the note's own length stays shown meanwhile.
        // A copy's length is the track's only up to rounding: the track's own stays.
        if (duration <= 0 || (m_playerRate != 1.0 && m_totalDuration > 0))
            return;
        // A recording written in fragments shows the player only its first ones: the length the
        // service measured is kept over a report well short of it.
        const qint64 reported = toTrackTime(duration);
        if (reported >= m_noteDuration - 1000)
            setTotalDuration(reported);
    });
    m_subscriptions[2] =
        connect(player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
            // Swapping in a copy passes through stopped and paused; the views keep what the
            // listener chose until the copy goes on.
            if (m_switch)
                return;
            switch (state) {
            case QMediaPlayer::PlayingState:
                setState(State::Playing);
                break;
            case QMediaPlayer::PausedState:
                setState(State::Paused);
                break;
            case QMediaPlayer::StoppedState:
                // Giving a new source stops the old one first; that is a switch, not an end.
                if (!m_switchingSource)
                    playerReportedStopped();
                break;
            }
        });
    m_subscriptions[3] =
        connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && !m_switchingSource && !m_switch)
                playerReportedStopped();
            // Giving a new source first reports the old one as loaded again: that settles nothing.
            if (m_player && hasSettled(*m_player) && !m_switchingSource)
                announceSettled();
        });
    m_subscriptions[4] = connect(player, &QMediaPlayer::errorOccurred, this, [this] { announceSettled(); });
}

void SoundController::announceSettled()
{
    // Once per source: the awaiter's queued call would outlive the play that waited for it.
    if (m_settledGeneration == m_loadGeneration)
        return;
    m_settledGeneration = m_loadGeneration;
    Q_EMIT playerSettled();
}

void SoundController::releasePlayer()
{
    for (QMetaObject::Connection &subscription : m_subscriptions)
        disconnect(subscription);
    m_subscriptions = {};
    if (m_player) {
        m_player->stop();
        m_player.reset();
    }
    m_output.reset();
    m_switch.reset();
    dropSpeedCopies();
    m_download.reset();
    m_trackSource.clear();
    m_copyFolder.reset();
}

void SoundController::playerReportedStopped()
{
    m_switch.reset();
    dropSpeedCopies();
    // The fetched copy goes with the note; a fetch still under way is called off.
    m_download.reset();
    setState(State::Stopped);
    setPosition(0);
    setCurrentTranscript(std::nullopt);
}

void SoundController::unloadSource()
{
    if (!m_player)
        return;
    // Drops the file and the decoder, and calls off a fetch under way, so an idle controller
    // holds no connection to the service.
    QScopedValueRollback switching(m_switchingSource, true);
    m_switch.reset();
    m_player->stop();
    m_player->setSource(QUrl());
    m_playerRate = 1.0;
    m_download.reset();
    m_trackSource.clear();
}

QCoro::Task<> SoundController::playAudio(TranscriptModel note)
{
    setCurrentTranscript(note);
    // A copy on this computer (a restored note's, or the recording that became it) plays
    // without the service.
    const std::optional<QString> local = NoteAudio::localFileOf(note);
    if (!local && (!note.file || note.file->isEmpty())) {
        qCDebug(lcSound).noquote() << "Error: URL is empty";
        co_return;
    }
    m_noteDuration = noteDuration(note);
    setTotalDuration(m_noteDuration);
    setAudioUrl(local ? QUrl::fromLocalFile(*local).toString()
                      : NetworkRepository::netWorkFileUrl() + *note.file);
    if (!m_player) {
        qCDebug(lcSound).noquote() << "Error playing audio: the player is released";
        co_return;
    }

    // The copies of the previous track are of no use for this one.
    dropSpeedCopies();
    m_switch.reset();
    m_playerRate = 1.0;
    int generation = ++m_loadGeneration;
    QPointer<SoundController> self(this);
    if (local) {
        m_download.reset();
        m_trackSource = QUrl::fromLocalFile(*local);
    } else {
        // The previous note stops at once rather than play on while this one is fetched.
        unloadSource();
        const QString path = newCacheFilePath(u"track-%1.m4a"_s);
        if (path.isEmpty()) {
            qCDebug(lcSound).noquote() << "Error playing audio: no cache folder can be created";
            playerReportedStopped();
            co_return;
        }
        // Shown as playing meanwhile, as a stream that loads is; the listener's pause and seeks
        // are where the track starts once it is here.
        m_switch = PendingSwitch{generation, 0, true, "Error playing audio: "};
        setState(State::Playing);
        m_download = std::make_unique<TrackDownload>(network(), NoteAudio::serviceRequest(*note.file), path);
        TrackDownload *download = m_download.get();
        if (!download->isFinished()) {
            auto fetched = nextSignal(download, &TrackDownload::finished);
            co_await fetched;
        }
        // Released, stopped, or another note took the player meanwhile.
        if (!self || !self->m_player || self->m_loadGeneration != generation ||
            self->m_download.get() != download)
            co_return;
        if (!download->failure().isEmpty()) {
            qCDebug(lcSound).noquote() << u"Error playing audio: "_s + download->failure();
            self->unloadSource();
            self->playerReportedStopped();
            co_return;
        }
        self->m_trackSource = QUrl::fromLocalFile(download->path());
        if (self->m_switch && (self->m_switch->target > 0 || !self->m_switch->playing)) {
            // Loaded paused and taken to the listener's place before a sound is heard, as a
            // switch of speed is.
            self->switchPlayerRate(1.0);
            if (self->m_playbackSpeed != 1.0)
                detach(self->changeSpeed(self->m_playbackSpeed, true));
            co_return;
        }
        generation = ++self->m_loadGeneration;
        self->m_switch.reset();
    }

    {
        QScopedValueRollback switching(self->m_switchingSource, true);
        self->m_player->setSource(self->m_trackSource);
    }
    self->m_player->play();

    if (!hasSettled(*self->m_player)) {
        auto settled = nextSignal(self.data(), &SoundController::playerSettled);
        co_await settled;
        if (!self || self->m_loadGeneration != generation)
            co_return; // released, or another note took the player meanwhile
    }
    if (!self->m_player)
        co_return;
    const QString failure = failureOf(*self->m_player);
    if (failure.isEmpty()) {
        // The track starts at normal speed at once and goes on at the chosen one when its copy
        // is ready.
        if (self->m_playbackSpeed != 1.0)
            detach(self->changeSpeed(self->m_playbackSpeed, true));
        co_return;
    }
    qCDebug(lcSound).noquote() << u"Error playing audio: "_s + failure;
    // The player cannot go on with this source: it ends as if stopped, holding nothing.
    self->unloadSource();
    self->playerReportedStopped();
}

QCoro::Task<> SoundController::pauseAudio()
{
    if (m_state != State::Playing) {
        qCDebug(lcSound).noquote() << "Cannot pause: player is not playing.";
        co_return;
    }
    if (!m_player) {
        qCDebug(lcSound).noquote() << "Error pausing audio: the player is released";
        co_return;
    }
    if (m_switch) {
        m_switch->playing = false;
        setState(State::Paused);
        co_return;
    }
    m_player->pause();
}

QCoro::Task<> SoundController::resumeAudio()
{
    if (m_state != State::Paused) {
        qCDebug(lcSound).noquote() << "Cannot resume: player is not paused.";
        co_return;
    }
    if (!m_player) {
        qCDebug(lcSound).noquote() << "Error resuming audio: the player is released";
        co_return;
    }
    if (m_switch) {
        m_switch->playing = true;
        setState(State::Playing);
        co_return;
    }
    m_player->play();
}

QCoro::Task<> SoundController::stopAudio()
{
    if (m_state == State::Stopped) {
        qCDebug(lcSound).noquote() << "Cannot stop: player is not playing or paused.";
        co_return;
    }
    if (!m_player) {
        qCDebug(lcSound).noquote() << "Error stopping audio: the player is released";
        co_return;
    }
    ++m_loadGeneration;
    unloadSource();
    playerReportedStopped();
}

QCoro::Task<> SoundController::seekTo(qint64 positionMs)
{
    if (!m_player) {
        qCDebug(lcSound).noquote() << "Error seeking audio: the player is released";
        co_return;
    }
    if (m_switch)
        m_switch->target = positionMs;
    else
        m_player->setPosition(toPlayerTime(positionMs));
    setPosition(positionMs);
    qCDebug(lcSound).noquote() << u"Seeked to "_s + msText(positionMs);
}

void SoundController::togglePlaybackSpeed()
{
    m_speedIndex = (m_speedIndex + 1) % int(speedOptions.size());
    detach(setPlaybackSpeed(speedOptions[size_t(m_speedIndex)]));
}

QCoro::Task<> SoundController::setPlaybackSpeed(double speed)
{
    if (!m_player) {
        qCDebug(lcSound).noquote() << "Error setting playback speed: the player is released";
        co_return;
    }
    auto change = changeSpeed(speed, false);
    co_await change;
}

QCoro::Task<> SoundController::changeSpeed(double speed, bool fromNewTrack)
{
    QPointer<SoundController> self(this);
    ++m_speedChanges;
    const auto ended = qScopeGuard([self] {
        if (self)
            --self->m_speedChanges;
    });
    // A newer choice, another track or a stop makes this one moot; its render is called off.
    const int generation = ++m_speedGeneration;
    if (m_renderCancel)
        m_renderCancel->store(true);
    m_renderCancel.reset();

    if (speed != 1.0 && trackLoaded() && !m_copies.contains(speed)) {
        const QString path = newCopyPath(speed);
        if (path.isEmpty()) {
            qCDebug(lcSound).noquote() << "Error setting playback speed: no cache folder can be created";
            co_return;
        }
        auto cancelled = std::make_shared<std::atomic_bool>(false);
        m_renderCancel = cancelled;
        QFuture<RenderOutcome> render =
            QtConcurrent::run(&renderCopy, m_trackSource.toLocalFile(), speed, path, cancelled);
        const RenderOutcome outcome = co_await render;
        if (!self || self->m_speedGeneration != generation) {
            QFile::remove(path);
            // A released player's folder could not go while this render still wrote in it, and
            // the controller may still be waiting for its deletion when the render ends. The
            // folder was that player's alone: whatever the render left goes with it.
            const QString folder = QFileInfo(path).path();
            if (!self || self->speedCopyFolder() != folder)
                QDir(folder).removeRecursively();
            co_return;
        }
        self->m_renderCancel.reset();
        if (!outcome.failure.isEmpty()) {
            qCDebug(lcSound).noquote() << u"Error setting playback speed: "_s + outcome.failure;
            if (fromNewTrack) {
                // This track plays at normal speed: the control says so.
                self->m_speedIndex = 1;
                self->setPlaybackSpeedValue(1.0);
            }
            co_return;
        }
        self->m_copies[speed] = path;
        if (self->m_totalDuration <= 0)
            self->setTotalDuration(outcome.trackDurationMs);
        self->applySpeed(speed);
        co_return;
    }
    applySpeed(speed);
}

QString SoundController::newCopyPath(double speed)
{
    return newCacheFilePath(u"speed-%1-"_s + QString::number(speed, 'f', 2) + u".wav"_s);
}

QString SoundController::newCacheFilePath(const QString &name)
{
    if (!m_copyFolder) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (!QDir().mkpath(cache))
            return {};
        // A run that ended without cleaning up (a crash) left its copies; one instance runs at
        // a time, and a day-old folder is no other run's.
        const QDateTime stale = QDateTime::currentDateTimeUtc().addDays(-1);
        for (const QFileInfo &old :
             QDir(cache).entryInfoList({u"playback-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (old.lastModified().toUTC() < stale)
                QDir(old.filePath()).removeRecursively();
        }
        auto folder = std::make_unique<QTemporaryDir>(QDir(cache).filePath(u"playback-XXXXXX"_s));
        if (!folder->isValid())
            return {};
        m_copyFolder = std::move(folder);
    }
    // The folder is this user's alone (0700); a serial keeps a file still being let go of by a
    // render or the player apart from its successor.
    return m_copyFolder->filePath(name.arg(++m_copySerial));
}

QNetworkAccessManager &SoundController::network()
{
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    return *m_network;
}

void SoundController::applySpeed(double speed)
{
    if (trackLoaded() && speed != m_playerRate)
        switchPlayerRate(speed);
    setPlaybackSpeedValue(speed);
    qCDebug(lcSound).noquote() << u"Playback speed set to "_s + QString::number(speed, 'f', 1);
}

void SoundController::switchPlayerRate(double rate)
{
    const QUrl source = rate == 1.0 ? m_trackSource : QUrl::fromLocalFile(m_copies.at(rate));
    // A switch that has not landed yet hands on its own target.
    const qint64 target = m_switch ? m_switch->target : m_position;
    const bool playing = m_switch ? m_switch->playing : m_state != State::Paused;
    const char *failureLead = m_switch ? m_switch->failureLead : PendingSwitch{}.failureLead;
    m_playerRate = rate;
    const int generation = ++m_loadGeneration;
    m_switch = PendingSwitch{generation, target, playing, failureLead};
    {
        QScopedValueRollback switching(m_switchingSource, true);
        m_player->setSource(source);
    }
    // Loaded paused, so that the copy's first moments are never heard before the seek.
    m_player->pause();
    detach(finishSwitch(generation));
}

QCoro::Task<> SoundController::finishSwitch(int generation)
{
    QPointer<SoundController> self(this);
    const auto stillWanted = [&self, generation] {
        // Not when stopped, given another track or a newer switch meanwhile.
        return self && self->m_player && self->m_switch && self->m_switch->generation == generation;
    };
    if (!stillWanted())
        co_return;
    if (!hasSettled(*m_player)) {
        auto settled = nextSignal(this, &SoundController::playerSettled);
        co_await settled;
        if (!stillWanted())
            co_return;
    }
    // A stream read over the network takes a seek only once it knows its length; one given
    // earlier is dropped and the track would start over. Plain connections rather than an
    // awaited signal: a second report queued before the first resumed would resume twice.
    if (failureOf(*self->m_player).isEmpty() && !self->m_player->isSeekable() && self->m_switch->target > 0) {
        disconnect(self->m_seekableWait);
        self->m_seekableWait = connect(self->m_player.get(), &QMediaPlayer::seekableChanged, self.data(),
                                       [self, generation](bool seekable) {
                                           if (seekable)
                                               self->completeSwitch(generation);
                                       });
        QTimer::singleShot(kSeekableWait, self.data(),
                           [self, generation] { self->completeSwitch(generation); });
        co_return;
    }
    self->completeSwitch(generation);
}

void SoundController::completeSwitch(int generation)
{
    if (!m_player || !m_switch || m_switch->generation != generation)
        return; // stopped, another track, a newer switch, or already done
    disconnect(m_seekableWait);
    const PendingSwitch pending = *m_switch;
    m_switch.reset();
    const QString failure = failureOf(*m_player);
    if (!failure.isEmpty()) {
        qCDebug(lcSound).noquote() << QString::fromLatin1(pending.failureLead) + failure;
        unloadSource();
        playerReportedStopped();
        return;
    }
    m_player->setPosition(toPlayerTime(pending.target));
    setPosition(pending.target);
    if (pending.playing)
        m_player->play();
    takeStateFromPlayer();
}

void SoundController::takeStateFromPlayer()
{
    if (!m_player)
        return;
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        setState(State::Playing);
        break;
    case QMediaPlayer::PausedState:
        setState(State::Paused);
        break;
    case QMediaPlayer::StoppedState:
        playerReportedStopped();
        break;
    }
}

void SoundController::dropSpeedCopies()
{
    ++m_speedGeneration;
    if (m_renderCancel)
        m_renderCancel->store(true);
    m_renderCancel.reset();
    for (const auto &[rate, path] : m_copies)
        QFile::remove(path);
    m_copies.clear();
}

bool SoundController::trackLoaded() const
{
    return m_currentTranscript && m_player && !m_player->source().isEmpty();
}

qint64 SoundController::toPlayerTime(qint64 trackMs) const
{
    return m_playerRate == 1.0 ? trackMs : qint64(std::llround(double(trackMs) / m_playerRate));
}

qint64 SoundController::toTrackTime(qint64 playerMs) const
{
    if (m_playerRate == 1.0)
        return playerMs;
    const qint64 track = qint64(std::llround(double(playerMs) * m_playerRate));
    return m_totalDuration > 0 ? std::min(track, m_totalDuration) : track;
}

QString SoundController::speedCopyFolder() const
{
    return m_copyFolder ? m_copyFolder->path() : QString();
}

void SoundController::playNote(const QString &id)
{
    if (auto note = NoteController::global()->noteWithId(id)) {
        detach(playAudio(std::move(*note)));
        return;
    }
    qCDebug(lcSound).noquote() << "Error: URL is empty";
}

void SoundController::pause()
{
    detach(pauseAudio());
}

void SoundController::resume()
{
    detach(resumeAudio());
}

void SoundController::stop()
{
    detach(stopAudio());
}

void SoundController::seek(qint64 positionMs)
{
    detach(seekTo(positionMs));
}

void SoundController::skipBack()
{
    seek(skipTarget(m_position, -skipStep, m_totalDuration));
}

void SoundController::skipForward()
{
    seek(skipTarget(m_position, skipStep, m_totalDuration));
}

qint64 SoundController::skipTarget(qint64 position, qint64 delta, qint64 total)
{
    return std::clamp<qint64>(position + delta, 0, std::max<qint64>(total, 0));
}

QString SoundController::formatDuration(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return u"%1:%2"_s.arg(int((seconds / 60) % 60), 2, 10, QChar(u'0'))
        .arg(int(seconds % 60), 2, 10, QChar(u'0'));
}

qint64 SoundController::noteDuration(const TranscriptModel &note)
{
    double seconds = 0;
    if (note.duration && *note.duration > 0)
        seconds = *note.duration;
    else if (note.metadata && note.metadata->duration && *note.metadata->duration > 0)
        seconds = *note.metadata->duration;
    return qint64(std::trunc(seconds * 1000));
}

QString SoundController::speedLabel() const
{
    return QString::number(m_playbackSpeed, 'f', 1) + u'X';
}

void SoundController::setCurrentTranscript(std::optional<TranscriptModel> note)
{
    const bool same =
        note.has_value() == m_currentTranscript.has_value() && (!note || note->id == m_currentTranscript->id);
    m_currentTranscript = std::move(note);
    if (!same)
        Q_EMIT currentTranscriptChanged();
}

void SoundController::setAudioUrl(const QString &url)
{
    if (m_audioUrl == url)
        return;
    m_audioUrl = url;
    Q_EMIT audioUrlChanged();
}

void SoundController::setState(State state)
{
    if (m_state == state)
        return;
    const bool wasPlaying = isPlaying();
    const bool wasPaused = isPaused();
    m_state = state;
    Q_EMIT stateChanged();
    if (wasPlaying != isPlaying())
        Q_EMIT isPlayingChanged();
    if (wasPaused != isPaused())
        Q_EMIT isPausedChanged();
}

void SoundController::setPosition(qint64 position)
{
    if (m_position == position)
        return;
    m_position = position;
    Q_EMIT positionChanged();
}

void SoundController::setTotalDuration(qint64 duration)
{
    if (m_totalDuration == duration)
        return;
    m_totalDuration = duration;
    Q_EMIT totalDurationChanged();
}

void SoundController::setPlaybackSpeedValue(double speed)
{
    if (m_playbackSpeed == speed)
        return;
    m_playbackSpeed = speed;
    Q_EMIT playbackSpeedChanged();
}

} // namespace voxaly
