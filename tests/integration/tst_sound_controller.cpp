// Playback of a note's stored audio: a real recording uploaded to the development service,
// played from its file address through PulseAudio. Run inside scripts/with-testenv.sh.

#include <QtTest>

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QFile>
#include <QHttpMultiPart>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cmath>
#include <memory>
#include <numbers>

#include "app_settings.h"
#include "controller_registry.h"
#include "service_events.h"
#include "sound_controller.h"
#include "task.h"
#include "transcript_model.h"

#include "test_devserver.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {
// Upper limit in milliseconds for waits that depend on a fetch, a render or the sound server. The
// waits return as soon as their condition holds, so a generous value costs time just when a check
// is about to fail.
constexpr int kLoadTimeout = 20000;

// Streams of clients the sound server is playing now; the test desktop's own loopback that
// keeps the virtual microphone fed is not one.
int countStreams()
{
    QProcess pactl;
    pactl.start(u"pactl"_s, {u"list"_s, u"short"_s, u"sink-inputs"_s});
    // The -1 equals neither the 0 nor the 1 that the tests compare with, so a pactl that cannot
    // start or hangs shows as a failed check and is not mistaken for silence.
    if (!pactl.waitForFinished(10000))
        return -1;
    int streams = 0;
    for (const QByteArray &line : pactl.readAllStandardOutput().split('\n')) {
        // pactl prints one line per stream. Splitting at the newlines leaves an empty piece after
        // the last one, which would count as a stream if it were not skipped.
        if (!line.trimmed().isEmpty() && !line.contains("module-loopback"))
            ++streams;
    }
    return streams;
}

// A seek in a compressed stream lands on a frame boundary, a little early.
constexpr qint64 kSeekSlack = 300;
// A plain change of playback rate would move this tone to 220, 660 or 880 Hz at 0.5X, 1.5X and
// 2.0X. Those all lie inside the range that dominantFrequency scans, so a lost pitch is measured
// as a wrong number and not missed.
constexpr int kToneHz = 440;
// Long enough that even the 2.0X copy, 10 s of sound, leaves dominantFrequency well over the two
// seconds it asks for.
constexpr int kToneSeconds = 20;
// Also the number of samples in one second, which is how dominantFrequency uses it to size its
// window.
constexpr int kDecodeRate = 48000;

// An audio file decoded to mono 16-bit samples at kDecodeRate by the ffmpeg program, which
// reads it independently of the code under test.
QList<qint16> decode(const QString &path)
{
    QProcess ffmpeg;
    // The raw s16le format has no header and "-" sends it to standard output, so the bytes read
    // back are samples and nothing else.
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-i"_s, path, u"-f"_s, u"s16le"_s, u"-ac"_s, u"1"_s,
                               u"-ar"_s, QString::number(kDecodeRate), u"-"_s});
    // A failed decode gives an empty list. dominantFrequency turns that into -1 and the length
    // worked out from it is 0 s, so the callers' comparisons fail instead of reading past the
    // data.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    // Two bytes make one sample. An odd last byte is dropped by the division, and the copy below
    // takes its size from the sample count, so it stays within the raw bytes.
    QList<qint16> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.constData(), size_t(samples.size()) * 2);
    return samples;
}

// The strongest frequency (Hz) of one second from the middle of @p samples, scanned 100–2000 Hz
// in steps of 1 Hz with the Goertzel filter.
int dominantFrequency(const QList<qint16> &samples)
{
    // With two seconds or more, the one-second window around the middle fits with room on both
    // sides. Shorter input, the empty list of a failed decode included, gives -1, which no
    // expected pitch equals.
    if (samples.size() < kDecodeRate * 2)
        return -1;
    // For the 20 s tone there are 960000 samples, so the window runs from 456000 up to 504000.
    // Taking the middle keeps clear of what an encoder or a stretch does at the two ends.
    const qsizetype start = samples.size() / 2 - kDecodeRate / 2;
    int best = -1;
    double bestPower = 0;
    for (int hz = 100; hz <= 2000; ++hz) {
        // The filter's factor for the frequency tried, 2·cos(2π·hz/rate): about 1.99668 for 440 Hz
        // at 48000 samples a second. It stays constant over the window, so it is worked out once
        // per frequency.
        const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / kDecodeRate);
        double previous = 0;
        double beforePrevious = 0;
        // The window is exactly one second, so each whole-number frequency completes whole cycles
        // in it and neighbouring steps of 1 Hz can be told apart. The scan takes 1901 passes over
        // 48000 samples, about 91 million steps.
        for (qsizetype i = start; i < start + kDecodeRate; ++i) {
            const double current = samples[i] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        // The squared strength of this frequency from the last two filter values. It does not
        // depend on the phase, so it makes no difference where in a wave the window begins.
        const double power =
            previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        // The strict comparison keeps the lower of two equally strong frequencies, and pure
        // silence, with a power of 0 throughout, leaves the result at -1.
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

// Files in @p folder: the speed copies alone, or everything.
qsizetype filesIn(const QString &folder, const QString &pattern = u"speed-*"_s)
{
    // Hidden files are included so that a leftover whose name begins with a dot is counted too. A
    // folder that does not exist lists nothing and gives 0.
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden).size();
}

// A file that cannot be opened reads as empty, so a missing copy compares unequal to a stored
// recording that has content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file the controller keeps in its cache folder, fetched tracks and speed copies.
qsizetype cachedFiles(const SoundController *sound)
{
    const QString folder = sound->speedCopyFolder();
    // QDir takes an empty path for the current working directory, whose files would then be
    // counted, so a controller without a folder counts as holding none.
    return folder.isEmpty() ? 0 : filesIn(folder, u"*"_s);
}

// The player plays a speed copy rather than the track itself.
bool onSpeedCopy(const SoundController *sound)
{
    // While a track is still being fetched the player has no source. That differs from the track's
    // address as well, so it is ruled out first and not taken for a copy.
    const QUrl source = sound->player()->source();
    return !source.isEmpty() && source != sound->trackSource();
}

// Lets every render end and the speed changes waiting for them finish, called-off ones included.
bool settleRenders(const SoundController *sound)
{
    // Waiting for the pool blocks this thread, so the results of finished renders are still queued
    // for it. The wait that follows runs the event loop, which delivers them. After a release
    // there is no controller to ask, and draining the pool is all that can be done here.
    QThreadPool::globalInstance()->waitForDone();
    return !sound || QTest::qWaitFor([sound] { return !sound->isChangingSpeed(); }, 30000);
}
} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each data row. The rows share the
// development server and the two notes, while the controller is removed after each row, so speed,
// place and cache do not carry over. The suite needs a sound server, pactl, ffmpeg and espeak-ng.
class SoundControllerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void playsPausesResumesAndSeeks();
    void stateTrail_data();
    void stateTrail();
    void aShortReportKeepsTheNotesLength();
    void stopLeavesNoPlayer_data();
    void stopLeavesNoPlayer();
    void playingToTheEndUnloadsTheNote();
    void skipsStayOnTheTrack_data();
    void skipsStayOnTheTrack();
    void speedCycle_data();
    void speedCycle();
    void speedKeepsThePitch_data();
    void speedKeepsThePitch();
    void speedChangeKeepsThePlace_data();
    void speedChangeKeepsThePlace();
    void quickPressesLandOnTheLast();
    void leavingDuringARenderLeavesNothing_data();
    void leavingDuringARenderLeavesNothing();
    void renderFailureKeepsTheSpeed();
    void unplayableTrackEndsPlayback_data();
    void unplayableTrackEndsPlayback();
    void leavingDuringTheFetch_data();
    void leavingDuringTheFetch();
    void actingDuringTheFetch_data();
    void actingDuringTheFetch();
    void noteWithoutFileStartsNothing();
    void lengthFromTheNote_data();
    void lengthFromTheNote();
    void timeLabels_data();
    void timeLabels();

private:
    // The helpers return a bool for the caller to wrap in QVERIFY. A failed QVERIFY leaves just
    // the function it stands in, so inside a helper it would not end the test.
    bool startPlaying(const TranscriptModel &note);
    bool pressSpeedUntilApplied(int presses);
    TranscriptModel noteWithFile(const QString &file) const;

    TestDevserver m_server;
    QTemporaryDir m_dir;
    // The note as the service answered it, with its file name and length. The other notes of the
    // tests are copies of it, so it has to be filled before noteWithFile is called.
    TranscriptModel m_note;
    TranscriptModel m_tone;
    // Borrowed from the controller registry, not owned. It is set in init and null after cleanup;
    // tests that release the controller themselves must null it too, since settleRenders and their
    // own later checks branch on it.
    SoundController *m_sound = nullptr;
};

void SoundControllerTest::initTestCase()
{
    // The tests expect particular debug lines through ignoreMessage, which fails a test when the
    // announced line does not come. With this category switched off those tests would fail
    // although playback works.
    QLoggingCategory::setFilterRules(u"app.sound.debug=true"_s);
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.start());
    AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    // Later checks expect exactly one stream while playing and none afterwards, so a stream of
    // some other program would spoil them. It is better noticed here.
    QCOMPARE(countStreams(), 0);

    // A real recording, long enough for 10 s skips: speech followed by quiet.
    const QString wav = m_dir.filePath(u"speech.wav"_s);
    const QString m4a = m_dir.filePath(u"record_1700000000000.m4a"_s);
    QCOMPARE(QProcess::execute(u"espeak-ng"_s, {u"-v"_s, u"en-us"_s, u"-s"_s, u"120"_s, u"-w"_s, wav,
                                                u"Remember to buy milk tomorrow"_s}),
             0);
    // The sentence lasts just a few seconds, and apad fills it with silence up to 30 s. The tests
    // seek to 20000 ms and skip from 21000 ms, so a shorter recording would not do.
    QCOMPARE(QProcess::execute(u"ffmpeg"_s, {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-i"_s, wav, u"-af"_s,
                                             u"apad=whole_dur=30"_s, u"-c:a"_s, u"aac"_s, u"-b:a"_s,
                                             u"128k"_s, u"-ar"_s, u"48000"_s, u"-ac"_s, u"1"_s, m4a}),
             0);

    // Uploaded as the recorder uploads it; the service answers with the stored note.
    const QString token = m_server.signIn(u"Paula Player"_s, u"paula@example.test"_s);
    QVERIFY(!token.isEmpty());
    QFile file(m4a);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QHttpMultiPart form(QHttpMultiPart::FormDataType);
    QHttpPart audio;
    audio.setHeader(QNetworkRequest::ContentDispositionHeader,
                    u"form-data; name=\"file\"; filename=\"record_1700000000000.m4a\""_s);
    audio.setHeader(QNetworkRequest::ContentTypeHeader, u"audio/mp4"_s);
    // The part reads from the file while the request is being sent and does not own it. The file
    // therefore has to stay open until the reply has finished, which the wait below ensures.
    audio.setBodyDevice(&file);
    form.append(audio);
    QHttpPart only;
    only.setHeader(QNetworkRequest::ContentDispositionHeader, u"form-data; name=\"onlyTranscript\""_s);
    only.setBody("true");
    form.append(only);
    QNetworkRequest request(QUrl(m_server.apiBaseUrl() + u"transcript/extension"_s));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkAccessManager nam;
    // The form is not handed over either. The reply is declared last and so destroyed first,
    // before the access manager, the form and the file that it may still use.
    std::unique_ptr<QNetworkReply> reply(nam.post(request, &form));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    // Read before the status is checked, so that a refused upload fails with the service's own
    // answer in the message.
    const QByteArray body = reply->readAll();
    QVERIFY2(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200, body.constData());
    m_note = TranscriptModel::fromJson(Json::parse(body.toStdString()));
    // From here on the tests dereference the file name and the length without asking, so both must
    // be present before the first of them runs.
    QVERIFY(m_note.file && !m_note.file->isEmpty());
    QVERIFY(m_note.duration && *m_note.duration > 25);

    // A steady tone whose pitch any change of speed must keep, stored as an upload is.
    QCOMPARE(
        QProcess::execute(
            u"ffmpeg"_s, {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                          u"sine=frequency=%1:duration=%2:sample_rate=48000"_s.arg(kToneHz).arg(kToneSeconds),
                          u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"128k"_s, u"-ac"_s, u"1"_s,
                          m_server.dataDir() + u"/file/record_1700000000001.m4a"_s}),
        0);
    // This file was written straight into the server's folder, so no service answer describes it.
    // The note is a copy of the uploaded one and still carries the length of the speech, about 30
    // s, until the next line sets 20.
    m_tone = noteWithFile(u"record_1700000000001.m4a"_s);
    m_tone.duration = kToneSeconds;
    // Measures the stored tone before any speed change. If encoding or measuring were off it would
    // show here, so a wrong pitch later points to the stretched copy.
    QCOMPARE(dominantFrequency(decode(m_server.dataDir() + u"/file/record_1700000000001.m4a"_s)), kToneHz);

    // Something stored that is no audio at all.
    QFile text(m_server.dataDir() + u"/file/shopping.m4a"_s);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("milk, bread, eggs\n");
}

void SoundControllerTest::init()
{
    // The cleanup before this row removed the controller from the registry, so this call yields a
    // new one at index 1, which is speed 1.0.
    m_sound = SoundController::global();
    QVERIFY(m_sound && m_sound->player());
}

void SoundControllerTest::cleanup()
{
    // A test that ended early may leave a server fault queued or a gate open. Either would change
    // how the next row's fetch is answered.
    m_server.clearFaults();
    m_server.closeGates();
    // Each test starts from a fresh controller: speed index and player as at start-up.
    ControllerRegistry::instance().remove<SoundController>();
    // The removal has released the controller, so the pointer would dangle if it were kept.
    m_sound = nullptr;
    // One test points the settings at a server that has since stopped. They are set back here as
    // well, in case that test failed before it did so itself.
    AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    // The sound server drops a stream some time after the player lets go of it. Without the wait
    // the next row could count the stream of this one.
    QTRY_COMPARE_WITH_TIMEOUT(countStreams(), 0, kLoadTimeout);
}

bool SoundControllerTest::startPlaying(const TranscriptModel &note)
{
    // Playback is started and not waited for. The note must already be current when the call
    // returns, before the event loop has run, and the next check relies on that.
    detach(m_sound->playAudio(note));
    if (m_sound->currentNoteId() != note.id)
        return false;
    // Playing alone proves little, since the controller reports it from the moment the fetch
    // begins. A position above 0 shows that the track was loaded and its clock is running.
    if (QTest::qWaitFor([&] { return m_sound->isPlaying() && m_sound->position() > 0; }, kLoadTimeout))
        return true;
    // Where it stuck: the fetch, the player's loading, or its clock.
    const QMediaPlayer *player = m_sound->player();
    qWarning().noquote() << "not playing:" << m_sound->state() << m_sound->position() << "source"
                         << player->source().fileName() << player->mediaStatus() << player->playbackState()
                         << player->error() << player->errorString() << player->position();
    return false;
}

bool SoundControllerTest::pressSpeedUntilApplied(int presses)
{
    // Each press is waited for before the next, so every speed on the way is really reached. With
    // 0 presses the loop does not run and the result is true, which the rows at normal speed use.
    for (int i = 0; i < presses; ++i) {
        // Taken before the press, with wrap-around. The options are 0.5, 1.0, 1.5 and 2.0, so from
        // the starting index 1 the next is 1.5, and from index 3 it is 0.5 again.
        const double next = SoundController::speedOptions[size_t((m_sound->speedIndex() + 1) % 4)];
        m_sound->toggleSpeed();
        const bool applied = QTest::qWaitFor(
            [&] {
                const bool onCopy = onSpeedCopy(m_sound);
                // With a note loaded, the reported speed is not enough: the player must also hold
                // the right source, a copy for speeds other than 1.0 and the track itself for 1.0.
                // Without a note there is no source to look at.
                return m_sound->playbackSpeed() == next &&
                       (!m_sound->hasCurrentTranscript() || onCopy == (next != 1.0));
            },
            kLoadTimeout);
        if (!applied)
            return false;
    }
    return true;
}

TranscriptModel SoundControllerTest::noteWithFile(const QString &file) const
{
    TranscriptModel note = m_note;
    // A different id for each file makes the copy a different note to the controller, and lets a
    // test tell by currentNoteId which one is playing.
    note.id = u"note-"_s + file;
    note.file = file;
    return note;
}

void SoundControllerTest::playsPausesResumesAndSeeks()
{
    QSignalSpy current(m_sound, &SoundController::currentTranscriptChanged);
    QVERIFY(startPlaying(m_note));
    QCOMPARE(current.count(), 1);
    QCOMPARE(m_sound->audioUrl(), m_server.apiBaseUrl() + u"file/"_s + *m_note.file);
    QVERIFY(!m_sound->isPaused());
    // The player reads a private copy fetched from that address, never the address itself.
    const QUrl source = m_sound->player()->source();
    QVERIFY2(source.isLocalFile(), qPrintable(source.toString()));
    QCOMPARE(source, m_sound->trackSource());
    // The masked permissions must come out empty: neither the group nor others may read or write
    // the fetched copy.
    QCOMPARE(QFileInfo(source.toLocalFile()).permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFileDevice::Permissions());
    QCOMPARE(readAll(source.toLocalFile()), readAll(m_server.dataDir() + u"/file/"_s + *m_note.file));
    QTRY_VERIFY_WITH_TIMEOUT(countStreams() == 1, kLoadTimeout);
    // The player's own length replaces the note's once it is read.
    QTRY_COMPARE(m_sound->totalDuration(), m_sound->player()->duration());
    // The note gives seconds and the player milliseconds, so 30 s becomes 30000. Under 200 ms of
    // difference is accepted between the two measurements.
    QVERIFY(qAbs(m_sound->totalDuration() - qint64(*m_note.duration * 1000)) < 200);

    QCoro::waitFor(m_sound->pauseAudio());
    QTRY_VERIFY(m_sound->isPaused());
    QVERIFY(!m_sound->isPlaying());
    QCOMPARE(m_sound->currentNoteId(), m_note.id);
    // ignoreMessage both silences the line and demands it, so this shows that a second pause is
    // refused with a message and changes nothing.
    QTest::ignoreMessage(QtDebugMsg, "Cannot pause: player is not playing.");
    m_sound->pause();

    QTest::ignoreMessage(QtDebugMsg, "Seeked to 20000ms");
    m_sound->seek(20000);
    // Compared at once, without waiting. A seek has to show in the controller's position straight
    // away, even while paused, when the player's clock does not move.
    QCOMPARE(m_sound->position(), qint64(20000));

    m_sound->resume();
    QTRY_VERIFY(m_sound->isPlaying());
    QVERIFY(!m_sound->isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(m_sound->position() > 20000, kLoadTimeout);
    QTest::ignoreMessage(QtDebugMsg, "Cannot resume: player is not paused.");
    m_sound->resume();
}

void SoundControllerTest::stateTrail_data()
{
    using State = SoundController::State;
    // The trail lists the states in the order in which they were announced. Each one begins with
    // Playing, because the test starts the note before it takes the first step.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<State>>("trail");
    QTest::newRow("pause, resume, stop")
        << QStringList{u"pause"_s, u"resume"_s, u"stop"_s}
        << QList<State>{State::Playing, State::Paused, State::Playing, State::Stopped};
    QTest::newRow("sign-out while paused") << QStringList{u"pause"_s, u"sign out"_s}
                                           << QList<State>{State::Playing, State::Paused, State::Stopped};
    QTest::newRow("to the end") << QStringList{u"end"_s} << QList<State>{State::Playing, State::Stopped};
    // Swapping in a speed copy passes the player through stopped: the state stays the
    // listener's.
    QTest::newRow("a speed change while paused")
        << QStringList{u"pause"_s, u"speed"_s, u"stop"_s}
        << QList<State>{State::Playing, State::Paused, State::Stopped};
    QTest::newRow("a speed change while playing")
        << QStringList{u"speed"_s, u"pause"_s, u"stop"_s}
        << QList<State>{State::Playing, State::Paused, State::Stopped};
}

void SoundControllerTest::stateTrail()
{
    using State = SoundController::State;
    QFETCH(QStringList, steps);
    QFETCH(QList<State>, trail);
    QList<State> seen;
    // The context of the connection below. It is destroyed when the function ends, before the list
    // that the lambda fills, so a later state change, such as one during cleanup, cannot reach
    // variables that are gone.
    QObject listening;
    // Connected before playback starts, or the first Playing of the trail would be missed.
    connect(m_sound, &SoundController::stateChanged, &listening, [&] {
        seen << m_sound->state();
        // What the views read follows the state, and never says playing and paused at once.
        QCOMPARE(m_sound->isPlaying(), m_sound->state() == State::Playing);
        QCOMPARE(m_sound->isPaused(), m_sound->state() == State::Paused);
    });
    QVERIFY(startPlaying(m_note));
    for (const QString &step : steps) {
        if (step == u"pause"_s) {
            m_sound->pause();
            // Pausing and resuming may take effect a little later, so they are waited for.
            // Stopping and signing out must have taken effect when the call returns, so those
            // steps compare directly.
            QTRY_COMPARE(m_sound->state(), State::Paused);
        } else if (step == u"resume"_s) {
            m_sound->resume();
            QTRY_COMPARE(m_sound->state(), State::Playing);
        } else if (step == u"stop"_s) {
            m_sound->stop();
            QCOMPARE(m_sound->state(), State::Stopped);
        } else if (step == u"sign out"_s) {
            Q_EMIT ServiceEvents::instance().signedOut();
            QCOMPARE(m_sound->state(), State::Stopped);
        } else if (step == u"end"_s) {
            // The seek needs a player that can seek and a length well above 1500 ms, so that the
            // target lies inside the track: 28500 for 30000. The last second and a half then plays
            // out by itself.
            QTRY_VERIFY_WITH_TIMEOUT(m_sound->player()->isSeekable() && m_sound->totalDuration() > 3000,
                                     kLoadTimeout);
            QCoro::waitFor(m_sound->seekTo(m_sound->totalDuration() - 1500));
            QTRY_COMPARE_WITH_TIMEOUT(m_sound->state(), State::Stopped, kLoadTimeout);
        } else if (step == u"speed"_s) {
            QVERIFY(pressSpeedUntilApplied(1));
        }
    }
    // The whole list is compared in order, so an extra, repeated or swapped state fails as surely
    // as a missing one.
    QCOMPARE(seen, trail);
    QVERIFY(settleRenders(m_sound));
}

void SoundControllerTest::aShortReportKeepsTheNotesLength()
{
    // As the player reads a recording written in fragments: far shorter than it is.
    TranscriptModel note = m_note;
    // The note claims a minute more than the file holds, about 90 s against the 30 s that the
    // player will report.
    note.duration = *m_note.duration + 60;
    QVERIFY(startPlaying(note));
    QTRY_VERIFY_WITH_TIMEOUT(m_sound->player()->duration() > 0, kLoadTimeout);
    // Keeping the length gives no signal to wait for. After the player has its own length, the
    // controller gets a moment in which it could wrongly take it over.
    QTest::qWait(200);
    QCOMPARE(m_sound->totalDuration(), qint64(*note.duration * 1000));
}

void SoundControllerTest::stopLeavesNoPlayer_data()
{
    QTest::addColumn<bool>("signOut");
    QTest::newRow("stopped") << false;
    QTest::newRow("the user signed out") << true;
}

void SoundControllerTest::stopLeavesNoPlayer()
{
    QFETCH(bool, signOut);
    QVERIFY(startPlaying(m_note));
    // The stream has to be seen first. Otherwise the later wait for 0 could be met by a stream
    // that had not yet appeared.
    QTRY_VERIFY_WITH_TIMEOUT(countStreams() == 1, kLoadTimeout);
    if (signOut)
        Q_EMIT ServiceEvents::instance().signedOut();
    else
        m_sound->stop();
    // These checks follow with no wait: stopping has to clear the note, the place and the player's
    // source before it returns. The stream on the sound server ends later and is waited for below.
    QVERIFY(!m_sound->isPlaying());
    QVERIFY(!m_sound->isPaused());
    QVERIFY(!m_sound->hasCurrentTranscript());
    QCOMPARE(m_sound->position(), qint64(0));
    QVERIFY(m_sound->player()->source().isEmpty());
    QCOMPARE(m_sound->player()->playbackState(), QMediaPlayer::StoppedState);
    QTRY_COMPARE_WITH_TIMEOUT(countStreams(), 0, kLoadTimeout);
    QTest::ignoreMessage(QtDebugMsg, "Cannot stop: player is not playing or paused.");
    m_sound->stop();
}

void SoundControllerTest::playingToTheEndUnloadsTheNote()
{
    // Both player views show only while a note is loaded and playing or paused.
    QVERIFY(startPlaying(m_note));
    QTRY_VERIFY_WITH_TIMEOUT(m_sound->player()->duration() > 3000 && m_sound->player()->isSeekable() &&
                                 m_sound->position() > 0,
                             kLoadTimeout);
    QCoro::waitFor(m_sound->seekTo(m_sound->totalDuration() - 1500));
    QTRY_VERIFY_WITH_TIMEOUT(!m_sound->hasCurrentTranscript(), kLoadTimeout);
    QVERIFY(!m_sound->isPlaying());
    QVERIFY(!m_sound->isPaused());
    QCOMPARE(m_sound->position(), qint64(0));
}

void SoundControllerTest::skipsStayOnTheTrack_data()
{
    QTest::addColumn<int>("speedPresses");
    QTest::addColumn<qint64>("start"); // a negative start counts from the end
    QTest::addColumn<bool>("forward");
    QTest::addColumn<qint64>("expected"); // -1: the end
    QTest::newRow("forward in the middle") << 0 << qint64(5000) << true << qint64(15000);
    // For a 30000 ms track the start is 25000. Ten seconds on would be 35000, past the end, so the
    // place is held at 30000. In the same way, ten seconds back from 4000 gives 0 and not -6000.
    QTest::newRow("forward 5 s before the end") << 0 << qint64(-5000) << true << qint64(-1);
    QTest::newRow("back in the middle") << 0 << qint64(15000) << false << qint64(5000);
    QTest::newRow("back 4 s after the start") << 0 << qint64(4000) << false << qint64(0);
    QTest::newRow("1.5X: forward in the middle") << 1 << qint64(5000) << true << qint64(15000);
    QTest::newRow("1.5X: forward 5 s before the end") << 1 << qint64(-5000) << true << qint64(-1);
    // A skip counts in the track's time, not the copy's. Ten seconds back from 21000 is 11000 on
    // the track, which is about 7333 in a copy played at 1.5X.
    QTest::newRow("1.5X: back in the middle") << 1 << qint64(21000) << false << qint64(11000);
    QTest::newRow("1.5X: back 4 s after the start") << 1 << qint64(4000) << false << qint64(0);
}

void SoundControllerTest::skipsStayOnTheTrack()
{
    QFETCH(int, speedPresses);
    QFETCH(qint64, start);
    QFETCH(bool, forward);
    QFETCH(qint64, expected);
    QVERIFY(startPlaying(m_note));
    // The player's length may still replace the note's. Waiting for it fixes the total that the
    // rest of the test calculates with.
    QTRY_COMPARE(m_sound->totalDuration(), m_sound->player()->duration());
    // Paused, the place stands still, so it can be compared exactly after the skip.
    m_sound->pause();
    QTRY_VERIFY(m_sound->isPaused());
    const qint64 total = m_sound->totalDuration();
    QVERIFY(pressSpeedUntilApplied(speedPresses));
    // The copy's own length never replaces the track's.
    QCOMPARE(m_sound->totalDuration(), total);
    m_sound->seek(start < 0 ? total + start : start);
    if (forward)
        m_sound->skipForward();
    else
        m_sound->skipBack();
    const qint64 target = expected < 0 ? total : expected;
    QCOMPARE(m_sound->position(), target);
    if (expected >= 0) {
        // The player goes on from there: its own reports, mapped to the track, start at the target.
        m_sound->resume();
        QTRY_VERIFY_WITH_TIMEOUT(m_sound->position() != target, kLoadTimeout);
        // The first report after the target is the telling one. At 1.5X a place of 15000 on the
        // track is 10000 in the copy, so a report that was not mapped back would fall below the
        // target and fail here.
        QVERIFY2(m_sound->position() > target && m_sound->position() < target + 3000,
                 qPrintable(QString::number(m_sound->position())));
    }
    m_sound->stop();
}

void SoundControllerTest::speedCycle_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("label");
    QTest::newRow("once") << 1 << 1.5 << u"1.5X"_s;
    QTest::newRow("twice") << 2 << 2.0 << u"2.0X"_s;
    QTest::newRow("three times") << 3 << 0.5 << u"0.5X"_s;
    QTest::newRow("four times") << 4 << 1.0 << u"1.0X"_s;
    // The fifth press goes past a full round of the four speeds and must behave like the first.
    QTest::newRow("five times") << 5 << 1.5 << u"1.5X"_s;
}

void SoundControllerTest::speedCycle()
{
    QFETCH(int, presses);
    QFETCH(double, speed);
    QFETCH(QString, label);
    QCOMPARE(m_sound->speedLabel(), u"1.0X"_s);
    QVERIFY(startPlaying(m_note));
    for (int i = 0; i < presses; ++i) {
        // The first press goes from index 1 to 2, hence i + 2: presses one to four announce 1.5,
        // 2.0, 0.5 and 1.0. The expected line has to be registered before the press that causes
        // it.
        const QString line = u"Playback speed set to "_s +
                             QString::number(SoundController::speedOptions[size_t((i + 2) % 4)], 'f', 1);
        QTest::ignoreMessage(QtDebugMsg, line.toUtf8().constData());
        QVERIFY(pressSpeedUntilApplied(1));
    }
    QCOMPARE(m_sound->playbackSpeed(), speed);
    QCOMPARE(m_sound->speedLabel(), label);
    QCOMPARE(m_sound->speedIndex(), (1 + presses) % 4);
    // The player itself never changes its rate, which would change the pitch: 1.0 plays the
    // stored track, any other speed its stretched copy.
    QCOMPARE(m_sound->player()->playbackRate(), 1.0);
    QCOMPARE(onSpeedCopy(m_sound), speed != 1.0);
    if (speed == 1.0)
        QCOMPARE(m_sound->player()->source(), m_sound->trackSource());
    // The speed holds while the track goes on.
    const qint64 before = m_sound->position();
    QTRY_VERIFY_WITH_TIMEOUT(m_sound->position() > before, kLoadTimeout);
    QVERIFY(m_sound->isPlaying());
    m_sound->stop();
}

void SoundControllerTest::speedKeepsThePitch_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("chosenBeforePlaying");
    QTest::newRow("2.0X while playing") << 2 << false;
    QTest::newRow("1.5X while playing") << 1 << false;
    QTest::newRow("2.0X chosen before playing") << 2 << true;
    QTest::newRow("0.5X chosen before playing") << 3 << true;
}

void SoundControllerTest::speedKeepsThePitch()
{
    QFETCH(int, presses);
    QFETCH(bool, chosenBeforePlaying);
    // With no note loaded there is nothing to stretch yet, so this waits for the chosen speed
    // alone. The copy is made once the track is there, which is why the test waits for it again
    // after starting.
    if (chosenBeforePlaying)
        QVERIFY(pressSpeedUntilApplied(presses));
    QVERIFY(startPlaying(m_tone));
    if (!chosenBeforePlaying)
        QVERIFY(pressSpeedUntilApplied(presses));
    const double speed = SoundController::speedOptions[size_t((1 + presses) % 4)];
    QCOMPARE(m_sound->playbackSpeed(), speed);
    QTRY_VERIFY_WITH_TIMEOUT(onSpeedCopy(m_sound), kLoadTimeout);
    QTRY_VERIFY(m_sound->isPlaying());
    QCOMPARE(m_sound->player()->playbackRate(), 1.0);
    // The length shown stays that of the track, 20000 ms, whatever the length of the copy being
    // played.
    QCOMPARE(m_sound->totalDuration(), qint64(kToneSeconds) * 1000);

    const QList<qint16> played = decode(m_sound->player()->source().toLocalFile());
    const double seconds = double(played.size()) / kDecodeRate;
    // The copy's length shows that it really is faster or slower: 20 s becomes 10 s at 2.0X, about
    // 13.33 s at 1.5X and 40 s at 0.5X, give or take 0.15 s.
    QVERIFY2(qAbs(seconds - kToneSeconds / speed) < 0.15, qPrintable(QString::number(seconds)));
    // The exact pitch is demanded. A copy that was merely sped up would measure 880 Hz at 2.0X.
    QCOMPARE(dominantFrequency(played), kToneHz);
    m_sound->stop();
}

void SoundControllerTest::speedChangeKeepsThePlace_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("presses");
    QTest::newRow("playing, to 1.5X") << false << 1;
    QTest::newRow("paused, to 1.5X") << true << 1;
    // Four presses go through three copies and back to the stored track, so the place must survive
    // four changes of source in a row.
    QTest::newRow("paused, round to 1.0X") << true << 4;
    QTest::newRow("playing, round to 1.0X") << false << 4;
}

void SoundControllerTest::speedChangeKeepsThePlace()
{
    QFETCH(bool, paused);
    QFETCH(int, presses);
    constexpr qint64 place = 12000;
    QVERIFY(startPlaying(m_note));
    if (paused) {
        m_sound->pause();
        QTRY_VERIFY(m_sound->isPaused());
    }
    m_sound->seek(place);
    // A seek over the network takes a moment; the speed is changed once the words are heard.
    if (!paused)
        QTRY_VERIFY_WITH_TIMEOUT(m_sound->player()->position() >= place, kLoadTimeout);
    // Both spies are created after the pause and the seek, so what they count comes from the speed
    // changes.
    QSignalSpy playing(m_sound, &SoundController::isPlayingChanged);
    QSignalSpy pausedChanges(m_sound, &SoundController::isPausedChanged);
    QVERIFY(pressSpeedUntilApplied(presses));
    const double rate = m_sound->playbackSpeed();
    if (paused) {
        QCOMPARE(m_sound->position(), place);
        QCOMPARE(m_sound->player()->playbackState(), QMediaPlayer::PausedState);
    } else {
        // Goes on from the same words; the player's place maps onto the track's.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_sound->player()->position() > 0 &&
                qAbs(double(m_sound->position()) - double(m_sound->player()->position()) * rate) < 500,
            kLoadTimeout);
        // Playback goes on while the presses take effect, so the place may have moved ahead by up
        // to 5 s. It may lie behind the old place by no more than the seek slack.
        QVERIFY2(m_sound->position() > place - kSeekSlack && m_sound->position() < place + 5000,
                 qPrintable(QString::number(m_sound->position())));
        QCOMPARE(m_sound->player()->playbackState(), QMediaPlayer::PlayingState);
    }
    // The views never saw the player pass through stopped or paused on the way.
    QCOMPARE(playing.count(), 0);
    QCOMPARE(pausedChanges.count(), 0);
    QCOMPARE(m_sound->isPaused(), paused);
    QCOMPARE(m_sound->isPlaying(), !paused);
    QCOMPARE(m_sound->currentNoteId(), m_note.id);
    if (paused) {
        // Resumed, the player goes on from the same words of the track.
        m_sound->resume();
        QTRY_VERIFY_WITH_TIMEOUT(m_sound->position() != place, kLoadTimeout);
        QVERIFY2(m_sound->position() > place - kSeekSlack && m_sound->position() < place + 3000,
                 qPrintable(QString::number(m_sound->position())));
        // The player counts in the time of its source: 8000 in a 1.5X copy is 12000 on the track.
        // The product of place and speed must match the controller's place to within half a
        // second.
        QVERIFY(qAbs(double(m_sound->position()) - double(m_sound->player()->position()) * rate) < 500);
    }
    m_sound->stop();
}

void SoundControllerTest::quickPressesLandOnTheLast()
{
    QVERIFY(startPlaying(m_note));
    // Only the speed that is really reached is announced.
    QTest::ignoreMessage(QtDebugMsg, "Playback speed set to 0.5");
    QSignalSpy speed(m_sound, &SoundController::playbackSpeedChanged);
    // The presses follow each other without the event loop running: index 1 goes to 2, 3 and then
    // 0. No render can deliver its result in between.
    for (int i = 0; i < 3; ++i)
        m_sound->toggleSpeed();
    // The index follows a press immediately, while playbackSpeed changes once the new sound is in
    // the player. After quick presses the two differ for a while.
    QCOMPARE(m_sound->speedIndex(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_sound->playbackSpeed() == 0.5 && onSpeedCopy(m_sound), kLoadTimeout);
    QVERIFY(settleRenders(m_sound));
    // Checked again after the renders have settled, because a late result for 1.5 or 2.0 must not
    // replace the speed already reached.
    QCOMPARE(m_sound->playbackSpeed(), 0.5);
    QCOMPARE(speed.count(), 1);
    // The renders called off left no files behind.
    QCOMPARE(filesIn(m_sound->speedCopyFolder()), 1);
    m_sound->stop();
    // Nor does the stop: the fetched track goes too.
    QCOMPARE(filesIn(m_sound->speedCopyFolder(), u"*"_s), 0);
}

void SoundControllerTest::leavingDuringARenderLeavesNothing_data()
{
    QTest::addColumn<QString>("leave");
    QTest::newRow("stop") << u"stop"_s;
    QTest::newRow("another note") << u"another note"_s;
    QTest::newRow("controller released") << u"release"_s;
}

void SoundControllerTest::leavingDuringARenderLeavesNothing()
{
    QFETCH(QString, leave);
    QVERIFY(startPlaying(m_note));
    QSignalSpy speed(m_sound, &SoundController::playbackSpeedChanged);
    m_sound->toggleSpeed();
    // The name is taken while the controller still exists, since one of the rows releases it and
    // then has to look at the folder.
    const QString folder = m_sound->speedCopyFolder();
    QVERIFY(!folder.isEmpty());
    // No event has been handled since the press, so the render's result cannot have reached the
    // controller yet and each way of leaving comes before it.
    if (leave == u"stop"_s) {
        m_sound->stop();
    } else if (leave == u"another note"_s) {
        QVERIFY(startPlaying(m_tone));
    } else {
        ControllerRegistry::instance().remove<SoundController>();
        m_sound = nullptr;
    }
    QVERIFY(settleRenders(m_sound));
    if (!m_sound) {
        // The folder goes when the render's result comes back to this thread, which under load
        // can be later than the settling wait.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).exists(), kLoadTimeout);
        return;
    }
    // This counts speed copies alone. In the row with another note, that note's fetched track is
    // still in the folder and belongs there.
    QCOMPARE(filesIn(folder), 0);
    QCOMPARE(speed.count(), 0);
    // The speed asked for was not reached before leaving, so it stays at 1.0 and the next note
    // plays from its stored track.
    QCOMPARE(m_sound->playbackSpeed(), 1.0);
    if (leave == u"another note"_s) {
        QVERIFY(m_sound->isPlaying());
        QCOMPARE(m_sound->currentNoteId(), m_tone.id);
        QCOMPARE(m_sound->player()->source(), m_sound->trackSource());
        m_sound->stop();
    } else {
        QVERIFY(!m_sound->hasCurrentTranscript());
        QVERIFY(m_sound->player()->source().isEmpty());
    }
}

void SoundControllerTest::renderFailureKeepsTheSpeed()
{
    QVERIFY(startPlaying(m_note));
    QTRY_COMPARE(m_sound->totalDuration(), m_sound->player()->duration());
    const qint64 total = m_sound->totalDuration();
    // The fetched track was taken away (a cache cleaner); what the player holds plays on.
    QVERIFY(QFile::remove(m_sound->trackSource().toLocalFile()));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"^Error setting playback speed: .+"_s));
    m_sound->toggleSpeed();
    QVERIFY(settleRenders(m_sound));
    // The index keeps the press, here 2, while the speed and its label stay at what is really
    // heard.
    QCOMPARE(m_sound->speedIndex(), 2);
    QCOMPARE(m_sound->playbackSpeed(), 1.0);
    QCOMPARE(m_sound->speedLabel(), u"1.0X"_s);
    QCOMPARE(m_sound->currentNoteId(), m_note.id);
    QVERIFY(m_sound->isPlaying());
    QCOMPARE(m_sound->player()->source(), m_sound->trackSource());
    QCOMPARE(m_sound->totalDuration(), total);
    QCOMPARE(filesIn(m_sound->speedCopyFolder()), 0);
    m_sound->stop();
}

void SoundControllerTest::unplayableTrackEndsPlayback_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("serviceStopped");
    QTest::addColumn<QString>("fault");
    QTest::newRow("not stored (404)") << u"record_0.m4a"_s << false << QString();
    QTest::newRow("not audio") << u"shopping.m4a"_s << false << QString();
    QTest::newRow("service stopped") << *m_note.file << true << QString();
    QTest::newRow("cut off part way") << *m_note.file << false << u"cut=40000"_s;
    QTest::newRow("server error") << *m_note.file << false << u"status=500;body=none"_s;
}

void SoundControllerTest::unplayableTrackEndsPlayback()
{
    QFETCH(QString, file);
    QFETCH(bool, serviceStopped);
    QFETCH(QString, fault);
    if (!fault.isEmpty())
        QVERIFY(m_server.queueFault(u"/v1/file/"_s + file, fault, 1, u"GET"_s));
    if (serviceStopped) {
        // A second server is started for a real address and destroyed at the end of this block, so
        // nothing answers there. The shared server keeps running for the rest of the test.
        auto gone = std::make_unique<TestDevserver>();
        QVERIFY(gone->start());
        AppSettings::instance().load({gone->apiBaseUrl(), gone->webAppUrl(), gone->websiteUrl()});
    }
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"^Error playing audio: .+"_s));
    const TranscriptModel note = noteWithFile(file);
    detach(m_sound->playAudio(note));
    // The note is current right after the call, before the failure is known. The wait below then
    // shows that the failure takes it away again.
    QCOMPARE(m_sound->currentNoteId(), note.id);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sound->hasCurrentTranscript(), kLoadTimeout);
    QVERIFY(!m_sound->isPlaying());
    QVERIFY(!m_sound->isPaused());
    QCOMPARE(m_sound->position(), qint64(0));
    QVERIFY(m_sound->player()->source().isEmpty());
    QCOMPARE(m_sound->player()->playbackState(), QMediaPlayer::StoppedState);
    QTRY_COMPARE_WITH_TIMEOUT(countStreams(), 0, kLoadTimeout);
    // What was fetched of it is gone.
    QCOMPARE(cachedFiles(m_sound), 0);

    // The player is still usable afterwards.
    AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    QVERIFY(startPlaying(m_note));
    m_sound->stop();
}

void SoundControllerTest::leavingDuringTheFetch_data()
{
    QTest::addColumn<QString>("leave");
    QTest::newRow("stop") << u"stop"_s;
    QTest::newRow("sign out") << u"sign out"_s;
    QTest::newRow("another note") << u"another note"_s;
    QTest::newRow("the note again") << u"the note again"_s;
    QTest::newRow("controller released") << u"release"_s;
}

void SoundControllerTest::leavingDuringTheFetch()
{
    QFETCH(QString, leave);
    const QString path = u"/v1/file/"_s + *m_note.file;
    QVERIFY(m_server.queueFault(path, u"hold=fetch"_s, 1, u"GET"_s));
    detach(m_sound->playAudio(m_note));
    // Once the server reports a waiting request, the fetch is certainly under way and unanswered.
    // What follows therefore happens in the middle of it, however fast the machine is.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.waitingAt(u"fetch"_s), 1, kLoadTimeout);
    // Shown as playing while it is fetched, as a stream that loads; the player holds nothing yet.
    QVERIFY(m_sound->isPlaying());
    QCOMPARE(m_sound->currentNoteId(), m_note.id);
    QVERIFY(m_sound->player()->source().isEmpty());
    const QString folder = m_sound->speedCopyFolder();
    // The file for the track already exists before the answer arrives, so leaving now has
    // something to clean up.
    QCOMPARE(filesIn(folder, u"track-*"_s), 1);

    if (leave == u"stop"_s) {
        m_sound->stop();
    } else if (leave == u"sign out"_s) {
        Q_EMIT ServiceEvents::instance().signedOut();
    } else if (leave == u"another note"_s) {
        QVERIFY(startPlaying(m_tone));
    } else if (leave == u"the note again"_s) {
        // The hold was queued for one request and the first fetch has used it. This second fetch
        // of the same address is answered at once, although the gate is still closed.
        QVERIFY(startPlaying(m_note));
    } else {
        ControllerRegistry::instance().remove<SoundController>();
        m_sound = nullptr;
    }
    // The held answer goes out to a client that no longer waits for it.
    QVERIFY(m_server.openGate(u"fetch"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.waitingAt(u"fetch"_s), 0, kLoadTimeout);
    if (!m_sound) {
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).exists(), kLoadTimeout);
        return;
    }
    if (leave == u"another note"_s || leave == u"the note again"_s) {
        const TranscriptModel &now = leave == u"another note"_s ? m_tone : m_note;
        QCOMPARE(m_sound->currentNoteId(), now.id);
        QCOMPARE(m_sound->player()->source(), m_sound->trackSource());
        // Only the track that plays is kept, and it is all of it.
        QCOMPARE(filesIn(folder, u"track-*"_s), 1);
        QCOMPARE(readAll(m_sound->trackSource().toLocalFile()),
                 readAll(m_server.dataDir() + u"/file/"_s + *now.file));
        // That the late answer does no harm cannot be waited for as a signal, so it gets half a
        // second in which it could stop or replace the new track.
        QTest::qWait(500);
        QVERIFY(m_sound->isPlaying());
        QCOMPARE(m_sound->currentNoteId(), now.id);
        m_sound->stop();
    } else {
        QVERIFY(!m_sound->hasCurrentTranscript());
        QVERIFY(!m_sound->isPlaying());
        QVERIFY(m_sound->player()->source().isEmpty());
    }
    // Both branches end with nothing loaded, so neither fetched tracks nor speed copies may
    // remain.
    QCOMPARE(cachedFiles(m_sound), 0);
}

void SoundControllerTest::actingDuringTheFetch_data()
{
    QTest::addColumn<bool>("pause");
    QTest::addColumn<qint64>("seek"); // -1: none
    QTest::addColumn<int>("speedPresses");
    QTest::newRow("paused") << true << qint64(-1) << 0;
    QTest::newRow("sought") << false << qint64(12000) << 0;
    QTest::newRow("paused and sought") << true << qint64(12000) << 0;
    QTest::newRow("sought at 1.5X") << false << qint64(12000) << 1;
    QTest::newRow("paused and sought at 2.0X") << true << qint64(12000) << 2;
}

void SoundControllerTest::actingDuringTheFetch()
{
    QFETCH(bool, pause);
    QFETCH(qint64, seek);
    QFETCH(int, speedPresses);
    QVERIFY(m_server.queueFault(u"/v1/file/"_s + *m_note.file, u"hold=fetch"_s, 1, u"GET"_s));
    detach(m_sound->playAudio(m_note));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.waitingAt(u"fetch"_s), 1, kLoadTimeout);
    // Created after playback was asked for, so the change to playing is not counted and the count
    // begins with what the listener does.
    QSignalSpy playing(m_sound, &SoundController::isPlayingChanged);
    if (pause) {
        m_sound->pause();
        // No wait here: the player holds nothing yet, so the pause is the controller's own and has
        // to show at once.
        QVERIFY(m_sound->isPaused());
    }
    if (seek >= 0) {
        m_sound->seek(seek);
        QCOMPARE(m_sound->position(), seek);
    }
    // Not waited for, unlike pressSpeedUntilApplied, because there is no complete track to stretch
    // until the gate opens.
    for (int i = 0; i < speedPresses; ++i)
        m_sound->toggleSpeed();
    const double speed = SoundController::speedOptions[size_t((1 + speedPresses) % 4)];
    QVERIFY(m_server.openGate(u"fetch"_s));

    // A row without a seek carries -1, which stands for the start of the track here.
    const qint64 place = std::max<qint64>(seek, 0);
    // Loaded where the listener left it, in the state the listener chose, at the chosen speed.
    QTRY_VERIFY_WITH_TIMEOUT(!m_sound->player()->source().isEmpty() && onSpeedCopy(m_sound) == (speed != 1.0),
                             kLoadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_sound->player()->playbackState(),
                              pause ? QMediaPlayer::PausedState : QMediaPlayer::PlayingState, kLoadTimeout);
    QCOMPARE(m_sound->playbackSpeed(), speed);
    QCOMPARE(m_sound->isPaused(), pause);
    // One change for a pause and none otherwise, so loading the track must not flicker through
    // another state. It is counted before resume below, which would add a change.
    QCOMPARE(playing.count(), pause ? 1 : 0);
    if (pause) {
        QCOMPARE(m_sound->position(), place);
        m_sound->resume();
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_sound->position() > place, kLoadTimeout);
    QVERIFY2(m_sound->position() > place && m_sound->position() < place + 4000,
             qPrintable(QString::number(m_sound->position())));
    // After a seek to 12000 at 2.0X the player's own place is about 6000. Multiplied by the speed
    // it has to meet the controller's place.
    QVERIFY(qAbs(double(m_sound->position()) - double(m_sound->player()->position()) * speed) < 500);
    QVERIFY(settleRenders(m_sound));
    m_sound->stop();
}

void SoundControllerTest::noteWithoutFileStartsNothing()
{
    TranscriptModel note = m_note;
    note.id = u"no-audio"_s;
    note.file.reset();
    QTest::ignoreMessage(QtDebugMsg, "Error: URL is empty");
    // With no file there is nothing to fetch, so the call can be waited for to its end without the
    // server taking part.
    QCoro::waitFor(m_sound->playAudio(note));
    // The note does become the current one, although nothing plays and the player stays without a
    // source.
    QCOMPARE(m_sound->currentNoteId(), u"no-audio"_s);
    QVERIFY(!m_sound->isPlaying());
    QVERIFY(m_sound->player()->source().isEmpty());
}

void SoundControllerTest::lengthFromTheNote_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("metadataDuration");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("own duration") << 3.25 << 9.0 << qint64(3250);
    // A length of 0 counts as not known, so the one in the metadata is used: 12.9 s gives 12900.
    // In the row above, the note's own 3.25 s wins over the 9 s of the metadata.
    QTest::newRow("zero duration, metadata 12.9") << 0.0 << 12.9 << qint64(12900);
    QTest::newRow("neither") << 0.0 << 0.0 << qint64(0);
}

void SoundControllerTest::lengthFromTheNote()
{
    QFETCH(double, duration);
    QFETCH(double, metadataDuration);
    QFETCH(qint64, expected);
    TranscriptModel note;
    note.duration = duration;
    // The metadata is optional and has to be given a value before its length can be set through
    // the arrow.
    note.metadata = Metadata{};
    note.metadata->duration = metadataDuration;
    QCOMPARE(SoundController::noteDuration(note), expected);
}

void SoundControllerTest::timeLabels_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("label");
    QTest::newRow("zero") << qint64(0) << u"00:00"_s;
    // 12.9 s is cut to 12 and not rounded up to 13.
    QTest::newRow("cut to the second") << qint64(12900) << u"00:12"_s;
    QTest::newRow("minutes") << qint64(187000) << u"03:07"_s;
    // 3725 s is one hour, two minutes and five seconds. The minutes are taken within the hour, so
    // 02:05 remains and not 62:05.
    QTest::newRow("hours not shown") << qint64(3725000) << u"02:05"_s;
}

void SoundControllerTest::timeLabels()
{
    QFETCH(qint64, ms);
    QFETCH(QString, label);
    QCOMPARE(SoundController::formatDuration(ms), label);
}

// Creates the application object before the tests run. Network replies, the player's signals and
// the results of renders are delivered through its event loop.
QTEST_MAIN(SoundControllerTest)
#include "tst_sound_controller.moc"
