/*
 * Plays one note's recording at a time through a QMediaPlayer and mirrors the player's state into
 * properties for the view. Commands such as pause just ask the player; its signals, connected in
 * initPlayer, then set the flags. playAudio loads a source and waits for playerSettled to learn
 * whether it can be played. Two shared values keep sources apart: m_loadGeneration tells a waiting
 * call that its source was replaced, and m_switchingSource hides the stop that a change of source
 * brings. After releasePlayer the commands find no player and return.
 */
#include "controller/sound_controller.h"

#include <QAudioOutput>
#include <QCoroSignal>
#include <QMediaPlayer>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

#include "controller/note_controller.h"
#include "core/controller_registry.h"
#include "core/logging.h"
#include "core/task.h"
#include "service/network_repository.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
QString msText(qint64 ms)
{
    return QString::number(ms) + u"ms"_s;
}

// Settled means the outcome of loading is known, good or bad. LoadingMedia without an error gives
// false, so playAudio waits; with an error the result is true whatever the status.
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

// An empty result means no failure. The player's own error comes first; one without a text is
// given by number, so a ResourceError, value 1, reads "playback error 1".
QString failureOf(const QMediaPlayer &player)
{
    if (player.error() != QMediaPlayer::NoError)
        return player.errorString().isEmpty() ? u"playback error %1"_s.arg(int(player.error()))
                                              : player.errorString();
    if (player.mediaStatus() == QMediaPlayer::InvalidMedia)
        return u"the audio cannot be played"_s;
    return {};
}
} // namespace

SoundController::SoundController()
    : m_output(std::make_unique<QAudioOutput>()), m_player(std::make_unique<QMediaPlayer>())
{
    m_player->setAudioOutput(m_output.get());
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

// The first slot stands for the whole set: if it is connected, a second start would double the
// handlers. After releasePlayer there is no player, and a later start does nothing.
void SoundController::initPlayer()
{
    if (!m_player || m_subscriptions.front())
        return;
    QMediaPlayer *player = m_player.get();
    m_subscriptions[0] = connect(player, &QMediaPlayer::positionChanged, this,
                                 [this](qint64 position) { setPosition(position); });
    m_subscriptions[1] = connect(player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        // A new source reports 0 until it is read; the note's own length stays shown meanwhile.
        if (duration > 0)
            setTotalDuration(duration);
    });
    m_subscriptions[2] =
        connect(player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
            switch (state) {
            case QMediaPlayer::PlayingState:
                setIsPlaying(true);
                setIsPaused(false);
                break;
            case QMediaPlayer::PausedState:
                setIsPlaying(false);
                setIsPaused(true);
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
            if (status == QMediaPlayer::EndOfMedia && !m_switchingSource)
                playerReportedStopped();
            if (m_player && hasSettled(*m_player))
                announceSettled();
        });
    m_subscriptions[4] = connect(player, &QMediaPlayer::errorOccurred, this, [this] { announceSettled(); });
}

// If playAudio has raised the generation to 3, LoadedMedia records 3 and emits; BufferedMedia for
// the same source then finds 3 equal to 3 and stays silent.
void SoundController::announceSettled()
{
    // Once per source: the awaiter's queued call would outlive the play that waited for it.
    if (m_settledGeneration == m_loadGeneration)
        return;
    m_settledGeneration = m_loadGeneration;
    Q_EMIT playerSettled();
}

// Disconnecting first keeps stop() from reaching the handlers. The player goes before the output
// it points to. onStop and the destructor both come here; the second run finds nothing left to
// release.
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
}

void SoundController::playerReportedStopped()
{
    setIsPlaying(false);
    setIsPaused(false);
    setPosition(0);
    setCurrentTranscript(std::nullopt);
}

// StoppedState is ignored while the flag is set, so callers reset the properties themselves with
// playerReportedStopped.
void SoundController::unloadSource()
{
    if (!m_player)
        return;
    // Drops the stream and the decoder, so an idle controller holds no connection to the service.
    QScopedValueRollback switching(m_switchingSource, true);
    m_player->stop();
    m_player->setSource(QUrl());
}

// Takes the note by value: the call may stay suspended after the caller's list of notes has
// changed.
QCoro::Task<> SoundController::playAudio(TranscriptModel note)
{
    setCurrentTranscript(note);
    if (!note.file || note.file->isEmpty()) {
        qCDebug(lcSound).noquote() << "Error: URL is empty";
        co_return;
    }
    setTotalDuration(noteDuration(note));
    setAudioUrl(NetworkRepository::netWorkFileUrl() + *note.file);
    if (!m_player) {
        qCDebug(lcSound).noquote() << "Error playing audio: the player is released";
        co_return;
    }

    // Raised before setSource, so that status signals sent during that call already count for the
    // new source.
    const int generation = ++m_loadGeneration;
    {
        QScopedValueRollback switching(m_switchingSource, true);
        m_player->setSource(QUrl(m_audioUrl));
    }
    m_player->play();

    QPointer<SoundController> self(this);
    // A source that has settled by now may already have sent its signal, and waiting for it would
    // hang. A call that does wait is woken by the next playerSettled, whichever source caused it,
    // so the generation tells whether this note is still the loaded one.
    if (!hasSettled(*m_player)) {
        auto settled = qCoro(self.data(), &SoundController::playerSettled);
        co_await settled;
        if (!self || self->m_loadGeneration != generation)
            co_return; // released, or another note took the player meanwhile
    }
    // releasePlayer leaves the generation as it is, so the player needs its own check.
    if (!self->m_player)
        co_return;
    const QString failure = failureOf(*self->m_player);
    if (failure.isEmpty())
        co_return;
    qCDebug(lcSound).noquote() << u"Error playing audio: "_s + failure;
    // The player cannot go on with this source: it ends as if stopped, holding nothing.
    self->unloadSource();
    self->playerReportedStopped();
}

QCoro::Task<> SoundController::pauseAudio()
{
    if (!m_isPlaying) {
        qCDebug(lcSound).noquote() << "Cannot pause: player is not playing.";
        co_return;
    }
    if (!m_player) {
        qCDebug(lcSound).noquote() << "Error pausing audio: the player is released";
        co_return;
    }
    m_player->pause();
}

QCoro::Task<> SoundController::resumeAudio()
{
    if (!m_isPaused) {
        qCDebug(lcSound).noquote() << "Cannot resume: player is not paused.";
        co_return;
    }
    if (!m_player) {
        qCDebug(lcSound).noquote() << "Error resuming audio: the player is released";
        co_return;
    }
    m_player->play();
}

QCoro::Task<> SoundController::stopAudio()
{
    if (!m_isPlaying && !m_isPaused) {
        qCDebug(lcSound).noquote() << "Cannot stop: player is not playing or paused.";
        co_return;
    }
    if (!m_player) {
        qCDebug(lcSound).noquote() << "Error stopping audio: the player is released";
        co_return;
    }
    // A playAudio still waiting on this source then returns without reporting a failure when it
    // wakes.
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
    m_player->setPosition(positionMs);
    // Set at once, so the view does not wait for the player's report; when that brings the same
    // value, setPosition ignores it.
    setPosition(positionMs);
    qCDebug(lcSound).noquote() << u"Seeked to "_s + msText(positionMs);
}

void SoundController::togglePlaybackSpeed()
{
    // Wraps to the first speed after the last: with four options, index 3 becomes (3 + 1) % 4 = 0.
    m_speedIndex = (m_speedIndex + 1) % int(speedOptions.size());
    detach(setPlaybackSpeed(speedOptions[size_t(m_speedIndex)]));
}

QCoro::Task<> SoundController::setPlaybackSpeed(double speed)
{
    if (!m_player) {
        qCDebug(lcSound).noquote() << "Error setting playback speed: the player is released";
        co_return;
    }
    m_player->setPlaybackRate(speed);
    setPlaybackSpeedValue(speed);
    qCDebug(lcSound).noquote() << u"Playback speed set to "_s + QString::number(speed, 'f', 1);
}

void SoundController::playNote(const QString &id)
{
    for (const auto &note : NoteController::global()->userNotes()) {
        if (note->id == id) {
            detach(playAudio(*note));
            return;
        }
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

// Keeps a jump inside the recording: 3000 - 10000 in a total of 60000 gives 0, and 55000 + 10000
// gives 60000. A total below 0 counts as 0, because std::clamp requires the lower bound not to
// exceed the upper.
qint64 SoundController::skipTarget(qint64 position, qint64 delta, qint64 total)
{
    return std::clamp<qint64>(position + delta, 0, std::max<qint64>(total, 0));
}

// Drops the part of a second: 125999 ms is 125 s, shown as 02:05. Negative input shows as 00:00.
QString SoundController::formatDuration(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return u"%1:%2"_s.arg(int((seconds / 60) % 60), 2, 10, QChar(u'0'))
        .arg(int(seconds % 60), 2, 10, QChar(u'0'));
}

// The note's own duration wins over the one in its metadata if it is set and positive; with
// neither, the result is 0. Seconds become whole milliseconds by cutting: 12.3456 gives 12345.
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

// Notes count as the same by id, so a newer copy of the current note is stored without a signal.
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

void SoundController::setIsPlaying(bool playing)
{
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    Q_EMIT isPlayingChanged();
}

void SoundController::setIsPaused(bool paused)
{
    if (m_isPaused == paused)
        return;
    m_isPaused = paused;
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
