#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <optional>

#include "controller.h"
#include "transcript_model.h"

class QAudioOutput;
class QMediaPlayer;
class QNetworkAccessManager;
class QTemporaryDir;

namespace voxaly {

class TrackDownload;

/// Plays one note's stored audio at a time and publishes the player's state for the inline
/// player and the full player.
///
/// The player only ever reads files on this computer: the note's own (a restored copy, or the
/// recording that became it), else the service's copy fetched first into this run's cache
/// folder (see TrackDownload). While it is fetched the note shows as playing, and a pause or a
/// seek meanwhile is where it starts.
///
/// Speeds other than 1.0 keep the speaker's pitch: the player plays a time-stretched copy of the
/// track, rendered off the UI thread into this run's cache folder, at its own normal rate.
/// `position` and `totalDuration` stay in the track's time whichever copy is playing.
class SoundController : public Controller
{
    Q_OBJECT
    /// @brief What the player is doing; isPlaying and isPaused follow from it.
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    /// @brief The `_id` of the note whose audio is loaded; empty when none is.
    Q_PROPERTY(QString currentNoteId READ currentNoteId NOTIFY currentTranscriptChanged)
    /// @brief True while a note's audio is loaded.
    Q_PROPERTY(bool hasCurrentTranscript READ hasCurrentTranscript NOTIFY currentTranscriptChanged)
    /// @brief Where the note's audio comes from: the service's file address, or the file on this
    /// computer that holds it.
    Q_PROPERTY(QString audioUrl READ audioUrl NOTIFY audioUrlChanged)
    /// @brief True while the player reports playing.
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    /// @brief True while the player reports paused.
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    /// @brief Playback position in milliseconds.
    Q_PROPERTY(double position READ positionForQml NOTIFY positionChanged)
    /// @brief Length of the audio in milliseconds: the note's, then the player's.
    Q_PROPERTY(double totalDuration READ totalDurationForQml NOTIFY totalDurationChanged)
    /// @brief The current rate, 1.0 for normal speed.
    Q_PROPERTY(double playbackSpeed READ playbackSpeed NOTIFY playbackSpeedChanged)
    /// @brief The rate as the speed control shows it: "1.0X", "1.5X", ...
    Q_PROPERTY(QString speedLabel READ speedLabel NOTIFY playbackSpeedChanged)
    /// @brief The position as "mm:ss".
    Q_PROPERTY(QString positionLabel READ positionLabel NOTIFY positionChanged)
    /// @brief The length as "mm:ss".
    Q_PROPERTY(QString totalDurationLabel READ totalDurationLabel NOTIFY totalDurationChanged)
public:
    /// As the player reports it; while a speed copy is swapped in, what the listener chose.
    enum class State { Stopped, Playing, Paused };
    Q_ENUM(State)

    static constexpr std::array<double, 4> speedOptions{0.5, 1.0, 1.5, 2.0};
    static constexpr qint64 skipStep = 10000;

    SoundController();
    ~SoundController() override;

    /// The process-wide instance, registered on first use and kept for the whole run.
    static SoundController *global();

    const std::optional<TranscriptModel> &currentTranscript() const { return m_currentTranscript; }
    QString currentNoteId() const { return m_currentTranscript ? m_currentTranscript->id : QString(); }
    bool hasCurrentTranscript() const { return m_currentTranscript.has_value(); }
    QString audioUrl() const { return m_audioUrl; }
    State state() const { return m_state; }
    bool isPlaying() const { return m_state == State::Playing; }
    bool isPaused() const { return m_state == State::Paused; }
    /// A speed change is being rendered or applied, or a called-off one is still cleaning up.
    bool isChangingSpeed() const { return m_speedChanges > 0; }
    qint64 position() const { return m_position; }
    qint64 totalDuration() const { return m_totalDuration; }
    // QML has no 64-bit integer type; milliseconds fit a double exactly.
    double positionForQml() const { return double(m_position); }
    double totalDurationForQml() const { return double(m_totalDuration); }
    double playbackSpeed() const { return m_playbackSpeed; }
    int speedIndex() const { return m_speedIndex; }
    QString speedLabel() const;
    QString positionLabel() const { return formatDuration(m_position); }
    QString totalDurationLabel() const { return formatDuration(m_totalDuration); }

    /// What the player plays at normal speed: the note's file on this computer or the fetched
    /// copy of the service's; empty while that is fetched. For tests.
    QUrl trackSource() const { return m_trackSource; }
    /// The player, or nullptr once released. For tests.
    const QMediaPlayer *player() const { return m_player.get(); }
    /// The folder of this run's speed copies and fetched tracks; empty before the first is made.
    /// For tests.
    QString speedCopyFolder() const;

    QCoro::Task<> playAudio(TranscriptModel note);
    QCoro::Task<> pauseAudio();
    QCoro::Task<> resumeAudio();
    QCoro::Task<> stopAudio();
    QCoro::Task<> seekTo(qint64 positionMs);
    void togglePlaybackSpeed();
    QCoro::Task<> setPlaybackSpeed(double speed);

    /// @brief Plays the signed-in user's note with this `_id`.
    Q_INVOKABLE void playNote(const QString &id);
    /// @brief Pauses while playing.
    Q_INVOKABLE void pause();
    /// @brief Resumes while paused.
    Q_INVOKABLE void resume();
    /// @brief Stops and unloads the audio.
    Q_INVOKABLE void stop();
    /// @brief Seeks to @p positionMs milliseconds.
    Q_INVOKABLE void seek(qint64 positionMs);
    /// @brief Seeks 10 s back, not before the start.
    Q_INVOKABLE void skipBack();
    /// @brief Seeks 10 s forward, not past the end.
    Q_INVOKABLE void skipForward();
    /// @brief Moves to the next rate of the speed cycle.
    Q_INVOKABLE void toggleSpeed() { togglePlaybackSpeed(); }

    /// @p position moved by @p delta, kept within 0 … @p total (milliseconds).
    static qint64 skipTarget(qint64 position, qint64 delta, qint64 total);
    /// Minutes within the hour and seconds within the minute, "mm:ss".
    Q_INVOKABLE static QString formatDuration(qint64 ms);
    /// The note's length in milliseconds: its duration, else its metadata's, else zero.
    static qint64 noteDuration(const TranscriptModel &note);

Q_SIGNALS:
    void currentTranscriptChanged();
    void audioUrlChanged();
    void stateChanged();
    void isPlayingChanged();
    void isPausedChanged();
    void positionChanged();
    void totalDurationChanged();
    void playbackSpeedChanged();
    /// The player has settled after a source was given: loaded, playing, or failed.
    void playerSettled();

protected:
    void onStart() override;
    void onStop() override;

private:
    struct PendingSwitch
    {
        int generation = 0;
        qint64 target = 0; // where to go on, in the track's time
        bool playing = true;
        const char *failureLead = "Error setting playback speed: ";
    };

    QCoro::Task<> changeSpeed(double speed, bool fromNewTrack);
    QString newCopyPath(double speed);
    QString newCacheFilePath(const QString &name);
    QNetworkAccessManager &network();
    void applySpeed(double speed);
    void switchPlayerRate(double rate);
    QCoro::Task<> finishSwitch(int generation);
    void completeSwitch(int generation);
    void takeStateFromPlayer();
    void dropSpeedCopies();
    bool trackLoaded() const;
    qint64 toPlayerTime(qint64 trackMs) const;
    qint64 toTrackTime(qint64 playerMs) const;
    void initPlayer();
    void releasePlayer();
    void announceSettled();
    void playerReportedStopped();
    void unloadSource();
    void setCurrentTranscript(std::optional<TranscriptModel> note);
    void setAudioUrl(const QString &url);
    void setState(State state);
    void setPosition(qint64 position);
    void setTotalDuration(qint64 duration);
    void setPlaybackSpeedValue(double speed);

    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    std::array<QMetaObject::Connection, 5> m_subscriptions;
    int m_loadGeneration = 0;
    int m_settledGeneration = 0;
    bool m_switchingSource = false;

    // Before the download: its reply is the manager's child and must go first.
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<TrackDownload> m_download; // the service's copy of the loaded track
    QUrl m_trackSource;

    std::unique_ptr<QTemporaryDir> m_copyFolder;
    std::map<double, QString> m_copies; // rate → stretched copy of the loaded track
    double m_playerRate = 1.0;          // how much faster than the track the player's source runs
    int m_speedGeneration = 0;
    int m_copySerial = 0;
    int m_speedChanges = 0;
    std::shared_ptr<std::atomic_bool> m_renderCancel;
    std::optional<PendingSwitch> m_switch;
    QMetaObject::Connection m_seekableWait;

    std::optional<TranscriptModel> m_currentTranscript;
    QString m_audioUrl;
    State m_state = State::Stopped;
    qint64 m_position = 0;
    qint64 m_totalDuration = 0;
    qint64 m_noteDuration = 0; ///< what the playing note says its length is
    double m_playbackSpeed = 1.0;
    int m_speedIndex = 1;
};

/// QML's SoundController: the registered instance, never one of QML's own making.
struct SoundControllerInQml
{
    Q_GADGET
    QML_FOREIGN(voxaly::SoundController)
    QML_NAMED_ELEMENT(SoundController)
    QML_SINGLETON
public:
    static SoundController *create(QQmlEngine *, QJSEngine *)
    {
        return qmlSingleton(SoundController::global());
    }
};

} // namespace voxaly
