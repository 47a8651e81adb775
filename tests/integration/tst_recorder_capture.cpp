// Real capture through PulseAudio into the .m4a file, read back with FFmpeg: encoder settings,
// a pause that leaves neither a gap nor silence, speech that arrives whole after a resume, and
// a file that stays readable when the recording process is killed. Run inside
// scripts/with-testenv.sh (speech is played into its virtual microphone).

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

#include "audio_recorder.h"
#include "task.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {
// Set in the environment of the child that records until it is killed.
const char *kChildVariable = "VOXALY_TEST_RECORD_INTO";

QJsonObject probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(u"ffprobe"_s,
                  {u"-v"_s, u"error"_s, u"-show_format"_s, u"-show_streams"_s, u"-of"_s, u"json"_s, path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

double durationOf(const QJsonObject &info)
{
    return info.value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble();
}

struct Sound
{
    double first = -1; // where the first sound begins, in seconds; -1 when all is silent
    double last = -1;  // where the last sound ends
    double loudest = -1000;
    double span() const { return last - first; }
};

// Where the sound lies in a decoded file: silence is below -50 dBFS for half a second or
// longer, so the pauses between words do not count.
Sound soundIn(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s,
                 {u"-hide_banner"_s, u"-nostats"_s, u"-i"_s, path, u"-af"_s,
                  u"silencedetect=noise=-50dB:d=0.5,volumedetect"_s, u"-f"_s, u"null"_s, u"-"_s});
    ffmpeg.waitForFinished(60000);
    const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
    const double total = durationOf(probe(path));

    // Silent intervals in order; one still open at the end runs to the end of the file.
    QList<std::pair<double, double>> silences;
    static const QRegularExpression event(u"silence_(start|end): (-?[0-9.]+)"_s);
    for (auto it = event.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1) == u"start"_s)
            silences.append({m.captured(2).toDouble(), total});
        else if (!silences.isEmpty())
            silences.last().second = m.captured(2).toDouble();
    }
    Sound sound;
    const auto loud = QRegularExpression(u"max_volume: (-?[0-9.]+) dB"_s).match(log);
    if (loud.hasMatch())
        sound.loudest = loud.captured(1).toDouble();
    sound.first = 0;
    sound.last = total;
    if (!silences.isEmpty() && silences.first().first <= 0.01)
        sound.first = silences.first().second;
    if (!silences.isEmpty() && silences.last().second >= total - 0.01)
        sound.last = silences.last().first;
    if (sound.last <= sound.first)
        sound = Sound{-1, -1, sound.loudest};
    return sound;
}

// The encoded bit rate of the stretch from @p from to @p to seconds, in bit/s.
double bitRateBetween(const QString &path, double from, double to)
{
    QProcess ffprobe;
    ffprobe.start(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-select_streams"_s, u"a"_s, u"-show_entries"_s,
                                 u"packet=pts_time,size"_s, u"-of"_s, u"csv=p=0"_s, path});
    if (!ffprobe.waitForFinished(60000))
        return 0;
    qint64 bytes = 0;
    const QList<QByteArray> lines = ffprobe.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() < 2)
            continue;
        const double at = fields.at(0).toDouble();
        if (at >= from && at < to)
            bytes += fields.at(1).toLongLong();
    }
    return to > from ? bytes * 8 / (to - from) : 0;
}

// Child mode: records into the given file until it is killed.
int recordUntilKilled(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::unique_ptr<AudioRecorder> recorder = AudioRecorder::create();
    const QString path = qEnvironmentVariable(kChildVariable);
    detach([](AudioRecorder *r, QString p) -> QCoro::Task<> {
        co_await r->start(RecordConfig(), p);
        std::printf("recording\n");
        std::fflush(stdout);
    }(recorder.get(), path));
    return app.exec();
}
} // namespace

class RecorderCaptureTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_speech;
    Sound m_spoken;

    void speak()
    {
        QProcess player;
        player.start(u"paplay"_s, {m_speech});
        QVERIFY(player.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), QProcess::NotRunning, 30000);
        QCOMPARE(player.exitStatus(), QProcess::NormalExit);
        QCOMPARE(player.exitCode(), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("PULSE_SERVER"),
                 "needs the virtual microphone of scripts/with-testenv.sh");
        QVERIFY(m_dir.isValid());
        m_speech = m_dir.filePath(u"speech.wav"_s);
        QCOMPARE(QProcess::execute(u"espeak-ng"_s, {u"-v"_s, u"en-us"_s, u"-s"_s, u"120"_s, u"-w"_s, m_speech,
                                                    u"Remember to buy milk tomorrow morning"_s}),
                 0);
        m_spoken = soundIn(m_speech);
        QVERIFY2(m_spoken.span() > 1.5, qPrintable(QString::number(m_spoken.span())));
    }

    // Pauses neither drop nor add anything: the file lasts exactly the recorded time, speech
    // played right after a resume is whole, and the file carries the encoder settings.
    void pauseAndResumeKeepEverySample()
    {
        // The recorder facility itself, so that the recorded stretches are timed right where
        // capture starts, pauses, resumes and stops.
        const std::unique_ptr<AudioRecorder> recorder = AudioRecorder::create();
        const QString path = m_dir.filePath(u"paused.m4a"_s);
        QCoro::waitFor(recorder->start(RecordConfig(), path));
        QVERIFY(recorder->isRecording());
        QElapsedTimer stretch;
        stretch.start();
        qint64 recordedMs = 0;
        // Several pauses: whatever a pause or a resume loses adds up.
        for (int i = 0; i < 4; ++i) {
            QTest::qWait(1000);
            QCoro::waitFor(recorder->pause());
            recordedMs += stretch.elapsed();
            QVERIFY(recorder->isPaused());
            QTest::qWait(1000); // long enough to stand out in the file's duration
            QCoro::waitFor(recorder->resume());
            stretch.restart();
            QVERIFY(!recorder->isPaused());
        }
        speak();
        QTest::qWait(700); // some silence after the speech, so its end is not cut off
        recordedMs += stretch.elapsed();
        QCOMPARE(QCoro::waitFor(recorder->stop()), path);
        QVERIFY(!recorder->isRecording());

        const QJsonObject info = probe(path);
        QVERIFY2(!info.isEmpty(), "ffprobe cannot read the recording");
        const QJsonArray streams = info.value(u"streams"_s).toArray();
        QCOMPARE(streams.size(), 1);
        const QJsonObject stream = streams.at(0).toObject();
        QCOMPARE(stream.value(u"codec_type"_s).toString(), u"audio"_s);
        QCOMPARE(stream.value(u"codec_name"_s).toString(), u"aac"_s);
        QCOMPARE(stream.value(u"profile"_s).toString(), u"LC"_s);
        QCOMPARE(stream.value(u"sample_rate"_s).toString(), u"48000"_s);
        QCOMPARE(stream.value(u"channels"_s).toInt(), 1);
        const QJsonObject tags = info.value(u"format"_s).toObject().value(u"tags"_s).toObject();
        QCOMPARE(tags.value(u"major_brand"_s).toString(), u"M4A "_s);

        // The pause is not in the file, and nothing recorded is missing from it.
        const double seconds = durationOf(info);
        qInfo() << "recorded" << recordedMs << "ms; the file holds" << seconds << "s";
        QVERIFY2(qAbs(seconds - recordedMs / 1000.0) < 0.3,
                 qPrintable(u"file %1 s, recorded %2 s"_s.arg(seconds).arg(recordedMs / 1000.0)));

        // The whole utterance is there: a late start after the resume would cut its beginning.
        const Sound heard = soundIn(path);
        qInfo() << "speech spans" << m_spoken.span() << "s; in the file" << heard.first << "to" << heard.last
                << "loudest" << heard.loudest << "dB";
        QVERIFY2(heard.loudest > -30, qPrintable(QString::number(heard.loudest)));
        QVERIFY2(qAbs(heard.span() - m_spoken.span()) < 0.3,
                 qPrintable(u"speech %1 s, heard %2 s"_s.arg(m_spoken.span()).arg(heard.span())));

        // 128 kb/s is an average target: the encoder spends somewhat more on speech and far
        // less on the idle microphone's digital silence.
        const double speechBitRate = bitRateBetween(path, heard.first, heard.last);
        qInfo() << "speech encoded at" << speechBitRate << "bit/s";
        QVERIFY2(speechBitRate > 80000 && speechBitRate < 200000, qPrintable(QString::number(speechBitRate)));
    }

    // A recording whose process is killed keeps what was captured up to about a second
    // before the kill.
    void killedRecordingStaysReadable()
    {
        const QString path = m_dir.filePath(u"killed.m4a"_s);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), path);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += child.readAllStandardOutput()).contains("recording"), 20000);
        QElapsedTimer running;
        running.start();

        QTest::qWait(1000); // silence first, so that the speech's start is measured
        speak();
        QTest::qWait(2500); // past the end of the fragment that holds the speech's end
        const double recorded = running.elapsed() / 1000.0;
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QJsonObject info = probe(path);
        QVERIFY2(!info.isEmpty(), "ffprobe cannot read the killed recording");
        const QJsonObject stream = info.value(u"streams"_s).toArray().at(0).toObject();
        QCOMPARE(stream.value(u"codec_name"_s).toString(), u"aac"_s);
        const double seconds = durationOf(info);
        qInfo() << "recorded for" << recorded << "s; the killed file holds" << seconds << "s";
        QVERIFY2(seconds > recorded - 2.5 && seconds < recorded + 0.5,
                 qPrintable(u"file %1 s, recorded %2 s"_s.arg(seconds).arg(recorded)));
        const Sound heard = soundIn(path);
        qInfo() << "speech in the killed file from" << heard.first << "to" << heard.last;
        QVERIFY2(heard.loudest > -30, qPrintable(QString::number(heard.loudest)));
        QVERIFY2(qAbs(heard.span() - m_spoken.span()) < 0.3,
                 qPrintable(u"speech %1 s, heard %2 s"_s.arg(m_spoken.span()).arg(heard.span())));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return recordUntilKilled(argc, argv);
    QCoreApplication app(argc, argv);
    RecorderCaptureTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recorder_capture.moc"
