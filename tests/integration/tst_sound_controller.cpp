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

#include <memory>

#include "controller/sound_controller.h"
#include "core/app_settings.h"
#include "core/controller_registry.h"
#include "core/task.h"
#include "model/transcript_model.h"

#include "test_devserver.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {
constexpr int kLoadTimeout = 20000;

// Streams of clients the sound server is playing now; the test desktop's own loopback that
// keeps the virtual microphone fed is not one.
int countStreams()
{
    QProcess pactl;
    pactl.start(u"pactl"_s, {u"list"_s, u"short"_s, u"sink-inputs"_s});
    if (!pactl.waitForFinished(10000))
        return -1;
    int streams = 0;
    for (const QByteArray &line : pactl.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty() && !line.contains("module-loopback"))
            ++streams;
    }
    return streams;
}
} // namespace

class SoundControllerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void playsPausesResumesAndSeeks();
    void stopLeavesNoPlayer();
    void skipsStayOnTheTrack_data();
    void skipsStayOnTheTrack();
    void speedCycle_data();
    void speedCycle();
    void unplayableTrackEndsPlayback_data();
    void unplayableTrackEndsPlayback();
    void noteWithoutFileStartsNothing();
    void lengthFromTheNote_data();
    void lengthFromTheNote();
    void timeLabels_data();
    void timeLabels();

private:
    bool startPlaying(const TranscriptModel &note);
    TranscriptModel noteWithFile(const QString &file) const;

    TestDevserver m_server;
    QTemporaryDir m_dir;
    TranscriptModel m_note;
    SoundController *m_sound = nullptr;
};

void SoundControllerTest::initTestCase()
{
    QLoggingCategory::setFilterRules(u"app.sound.debug=true"_s);
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.start());
    AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    QCOMPARE(countStreams(), 0);

    // A real recording, long enough for 10 s skips: speech followed by quiet.
    const QString wav = m_dir.filePath(u"speech.wav"_s);
    const QString m4a = m_dir.filePath(u"record_1700000000000.m4a"_s);
    QCOMPARE(QProcess::execute(u"espeak-ng"_s, {u"-v"_s, u"en-us"_s, u"-s"_s, u"120"_s, u"-w"_s, wav,
                                                u"Remember to buy milk tomorrow"_s}),
             0);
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
    audio.setBodyDevice(&file);
    form.append(audio);
    QHttpPart only;
    only.setHeader(QNetworkRequest::ContentDispositionHeader, u"form-data; name=\"onlyTranscript\""_s);
    only.setBody("true");
    form.append(only);
    QNetworkRequest request(QUrl(m_server.apiBaseUrl() + u"transcript/extension"_s));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkAccessManager nam;
    std::unique_ptr<QNetworkReply> reply(nam.post(request, &form));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    const QByteArray body = reply->readAll();
    QVERIFY2(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200, body.constData());
    m_note = TranscriptModel::fromJson(Json::parse(body.toStdString()));
    QVERIFY(m_note.file && !m_note.file->isEmpty());
    QVERIFY(m_note.duration && *m_note.duration > 25);

    // Something stored that is no audio at all.
    QFile text(m_server.dataDir() + u"/file/shopping.m4a"_s);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("milk, bread, eggs\n");
}

void SoundControllerTest::init()
{
    m_sound = SoundController::global();
    QVERIFY(m_sound && m_sound->player());
}

void SoundControllerTest::cleanup()
{
    // Each test starts from a fresh controller: speed index and player as at start-up.
    ControllerRegistry::instance().remove<SoundController>();
    m_sound = nullptr;
    AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    QTRY_COMPARE_WITH_TIMEOUT(countStreams(), 0, kLoadTimeout);
}

bool SoundControllerTest::startPlaying(const TranscriptModel &note)
{
    detach(m_sound->playAudio(note));
    if (m_sound->currentNoteId() != note.id)
        return false;
    return QTest::qWaitFor([&] { return m_sound->isPlaying() && m_sound->position() > 0; }, kLoadTimeout);
}

TranscriptModel SoundControllerTest::noteWithFile(const QString &file) const
{
    TranscriptModel note = m_note;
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
    QTRY_VERIFY_WITH_TIMEOUT(countStreams() == 1, kLoadTimeout);
    // The player's own length replaces the note's once it is read.
    QTRY_COMPARE(m_sound->totalDuration(), m_sound->player()->duration());
    QVERIFY(qAbs(m_sound->totalDuration() - qint64(*m_note.duration * 1000)) < 200);

    QCoro::waitFor(m_sound->pauseAudio());
    QTRY_VERIFY(m_sound->isPaused());
    QVERIFY(!m_sound->isPlaying());
    QCOMPARE(m_sound->currentNoteId(), m_note.id);
    QTest::ignoreMessage(QtDebugMsg, "Cannot pause: player is not playing.");
    m_sound->pause();

    QTest::ignoreMessage(QtDebugMsg, "Seeked to 20000ms");
    m_sound->seek(20000);
    QCOMPARE(m_sound->position(), qint64(20000));

    m_sound->resume();
    QTRY_VERIFY(m_sound->isPlaying());
    QVERIFY(!m_sound->isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(m_sound->position() > 20000, kLoadTimeout);
    QTest::ignoreMessage(QtDebugMsg, "Cannot resume: player is not paused.");
    m_sound->resume();
}

void SoundControllerTest::stopLeavesNoPlayer()
{
    QVERIFY(startPlaying(m_note));
    QTRY_VERIFY_WITH_TIMEOUT(countStreams() == 1, kLoadTimeout);
    m_sound->stop();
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

void SoundControllerTest::skipsStayOnTheTrack_data()
{
    QTest::addColumn<qint64>("start"); // a negative start counts from the end
    QTest::addColumn<bool>("forward");
    QTest::addColumn<qint64>("expected"); // -1: the end
    QTest::newRow("forward in the middle") << qint64(5000) << true << qint64(15000);
    QTest::newRow("forward 5 s before the end") << qint64(-5000) << true << qint64(-1);
    QTest::newRow("back in the middle") << qint64(15000) << false << qint64(5000);
    QTest::newRow("back 4 s after the start") << qint64(4000) << false << qint64(0);
}

void SoundControllerTest::skipsStayOnTheTrack()
{
    QFETCH(qint64, start);
    QFETCH(bool, forward);
    QFETCH(qint64, expected);
    QVERIFY(startPlaying(m_note));
    QTRY_COMPARE(m_sound->totalDuration(), m_sound->player()->duration());
    m_sound->pause();
    QTRY_VERIFY(m_sound->isPaused());
    const qint64 total = m_sound->totalDuration();
    m_sound->seek(start < 0 ? total + start : start);
    if (forward)
        m_sound->skipForward();
    else
        m_sound->skipBack();
    QCOMPARE(m_sound->position(), expected < 0 ? total : expected);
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
        const QString line = u"Playback speed set to "_s +
                             QString::number(SoundController::speedOptions[size_t((i + 2) % 4)], 'f', 1);
        QTest::ignoreMessage(QtDebugMsg, line.toUtf8().constData());
        m_sound->toggleSpeed();
    }
    QCOMPARE(m_sound->playbackSpeed(), speed);
    QCOMPARE(m_sound->speedLabel(), label);
    QCOMPARE(m_sound->player()->playbackRate(), speed);
    // The rate holds while the track goes on.
    const qint64 before = m_sound->position();
    QTRY_VERIFY_WITH_TIMEOUT(m_sound->position() > before, kLoadTimeout);
    QVERIFY(m_sound->isPlaying());
    m_sound->stop();
}

void SoundControllerTest::unplayableTrackEndsPlayback_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("serviceStopped");
    QTest::newRow("not stored (404)") << u"record_0.m4a"_s << false;
    QTest::newRow("not audio") << u"shopping.m4a"_s << false;
    QTest::newRow("service stopped") << *m_note.file << true;
}

void SoundControllerTest::unplayableTrackEndsPlayback()
{
    QFETCH(QString, file);
    QFETCH(bool, serviceStopped);
    if (serviceStopped) {
        auto gone = std::make_unique<TestDevserver>();
        QVERIFY(gone->start());
        AppSettings::instance().load({gone->apiBaseUrl(), gone->webAppUrl(), gone->websiteUrl()});
    }
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"^Error playing audio: .+"_s));
    const TranscriptModel note = noteWithFile(file);
    detach(m_sound->playAudio(note));
    QCOMPARE(m_sound->currentNoteId(), note.id);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sound->hasCurrentTranscript(), kLoadTimeout);
    QVERIFY(!m_sound->isPlaying());
    QVERIFY(!m_sound->isPaused());
    QCOMPARE(m_sound->position(), qint64(0));
    QVERIFY(m_sound->player()->source().isEmpty());
    QCOMPARE(m_sound->player()->playbackState(), QMediaPlayer::StoppedState);
    QTRY_COMPARE_WITH_TIMEOUT(countStreams(), 0, kLoadTimeout);

    // The player is still usable afterwards.
    AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    QVERIFY(startPlaying(m_note));
    m_sound->stop();
}

void SoundControllerTest::noteWithoutFileStartsNothing()
{
    TranscriptModel note = m_note;
    note.id = u"no-audio"_s;
    note.file.reset();
    QTest::ignoreMessage(QtDebugMsg, "Error: URL is empty");
    QCoro::waitFor(m_sound->playAudio(note));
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
    note.metadata = Metadata{};
    note.metadata->duration = metadataDuration;
    QCOMPARE(SoundController::noteDuration(note), expected);
}

void SoundControllerTest::timeLabels_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("label");
    QTest::newRow("zero") << qint64(0) << u"00:00"_s;
    QTest::newRow("cut to the second") << qint64(12900) << u"00:12"_s;
    QTest::newRow("minutes") << qint64(187000) << u"03:07"_s;
    QTest::newRow("hours not shown") << qint64(3725000) << u"02:05"_s;
}

void SoundControllerTest::timeLabels()
{
    QFETCH(qint64, ms);
    QFETCH(QString, label);
    QCOMPARE(SoundController::formatDuration(ms), label);
}

QTEST_MAIN(SoundControllerTest)
#include "tst_sound_controller.moc"
