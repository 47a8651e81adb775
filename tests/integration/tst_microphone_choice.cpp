// Choosing the microphone: two inputs of the test desktop's sound server play different tones;
// a recording takes the chosen one's, and an input that goes away falls back to the default
// with a notification, in Settings while it is open and at the next recording (run inside
// scripts/with-testenv.sh).

#include <QAbstractItemModelTester>
#include <QAudioDevice>
#include <QCoroTask>
#include <QDBusConnection>
#include <QMediaDevices>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "microphone_choice.h"
#include "microphone_setting.h"
#include "preferences_util.h"
#include "recorder_controller.h"
#include "recording_notification_server.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {
const QString kUser = u"user-mic"_s;

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

// A sound-server input that plays a steady tone of @p hertz; its module number.
QString loadTone(const QString &name, int hertz)
{
    return run(u"pactl"_s, {u"load-module"_s, u"module-sine-source"_s, u"source_name="_s + name,
                            u"frequency="_s + QString::number(hertz), u"rate=48000"_s});
}

// The loudest frequency of a recording, roughly, as sox measures it.
double roughFrequency(const QString &recording, const QString &wav)
{
    run(u"ffmpeg"_s, {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-i"_s, recording, wav});
    const QString stat = run(u"sox"_s, {wav, u"-n"_s, u"stat"_s});
    static const QRegularExpression line(u"Rough\\s+frequency:\\s+(\\d+)"_s);
    const auto match = line.match(stat);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// The connected input the sound server calls @p sourceName.
std::optional<MicrophoneChoice::Input> inputOf(const QString &sourceName)
{
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        if (QString::fromUtf8(device.id()) == sourceName)
            return MicrophoneChoice::Input{sourceName, device.description()};
    }
    return std::nullopt;
}
} // namespace

class MicrophoneChoiceTest : public QObject
{
    Q_OBJECT

    QString recordTwoSeconds()
    {
        RecorderController recorder;
        recorder.setTranscriptionStep([](QString) -> QCoro::Task<> { co_return; });
        QCoro::waitFor(recorder.startRecording());
        if (!recorder.isRecording())
            return {};
        QTest::qWait(2000);
        QCoro::waitFor(recorder.stopRecording());
        return recorder.recordingPath();
    }

    QStringList notified() const
    {
        QStringList out;
        for (const auto &call : m_notifications.calls)
            out << call.summary + u" / "_s + call.body;
        return out;
    }

    RecordingNotificationServer m_notifications;
    QTemporaryDir m_dir;
    QString m_low;
    QString m_high;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
        QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"),
                 "needs the sound server of scripts/with-testenv.sh");
        QVERIFY(m_notifications.start());
        QVERIFY(m_dir.isValid());
        QCoro::waitFor(PreferencesUtil::saveUserId(kUser));
        m_low = loadTone(u"tone_low"_s, 440);
        m_high = loadTone(u"tone_high"_s, 1500);
        QVERIFY2(m_low.toInt() > 0 && m_high.toInt() > 0, qPrintable(m_low + u" "_s + m_high));
        QTRY_VERIFY(inputOf(u"tone_low"_s) && inputOf(u"tone_high"_s));
    }

    void cleanupTestCase()
    {
        run(u"pactl"_s, {u"unload-module"_s, m_low});
        run(u"pactl"_s, {u"unload-module"_s, m_high});
    }

    void recordsFromTheChosenInput_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<double>("hertz");
        QTest::newRow("low tone") << u"tone_low"_s << 440.0;
        QTest::newRow("high tone") << u"tone_high"_s << 1500.0;
    }

    void recordsFromTheChosenInput()
    {
        QFETCH(QString, source);
        QFETCH(double, hertz);
        MicrophoneSetting setting;
        QAbstractItemModelTester tester(setting.inputs());
        const int row = setting.inputs()->rowOf(source);
        QVERIFY(row > 0);
        setting.choose(row);
        QCOMPARE(setting.chosenRow(), row);
        QCOMPARE(MicrophoneChoice::chosen(kUser).id, source);

        const QString recording = recordTwoSeconds();
        QVERIFY(!recording.isEmpty());
        const double heard = roughFrequency(recording, m_dir.filePath(source + u".wav"_s));
        QVERIFY2(std::abs(heard - hertz) < hertz * 0.1, qPrintable(QString::number(heard)));
    }

    void choicesArePerUser()
    {
        QVERIFY(MicrophoneChoice::choose(u"someone-else"_s, {u"tone_low"_s, u"Low"_s}));
        QVERIFY(MicrophoneChoice::choose(kUser, {u"tone_high"_s, u"High"_s}));
        QCOMPARE(MicrophoneChoice::chosen(u"someone-else"_s).id, u"tone_low"_s);
        QCOMPARE(MicrophoneChoice::chosen(kUser).id, u"tone_high"_s);
        QCOMPARE(MicrophoneChoice::chosen(u"nobody"_s).id, QString());
        QVERIFY(!MicrophoneChoice::choose(std::nullopt, {u"tone_low"_s, u"Low"_s}));
    }

    void anInputThatGoesFallsBackToTheDefault()
    {
        MicrophoneSetting setting;
        QAbstractItemModelTester tester(setting.inputs());
        setting.choose(setting.inputs()->rowOf(u"tone_high"_s));
        const int rowsBefore = setting.inputs()->rowCount();
        const QString name = MicrophoneChoice::chosen(kUser).name;
        m_notifications.calls.clear();

        // Unplugged while Settings is open: the list follows and the user is told.
        run(u"pactl"_s, {u"unload-module"_s, m_high});
        QTRY_COMPARE(setting.inputs()->rowCount(), rowsBefore - 1);
        QCOMPARE(setting.chosenRow(), 0);
        const QString told = u"Microphone not connected / ‘"_s + name +
                             u"’ is not connected. Recording from the system default."_s;
        QTRY_VERIFY(notified().contains(told));

        // The next recording uses the default input, and says so in a notice that the
        // "Recording Started" right after it does not replace.
        m_notifications.calls.clear();
        const QString recording = recordTwoSeconds();
        QVERIFY(!recording.isEmpty());
        QTRY_VERIFY(notified().contains(told));
        QTRY_VERIFY(m_notifications.summaries().contains(u"Recording Started"_s));
        uint toldId = 0;
        for (const auto &call : m_notifications.calls) {
            if (call.summary == u"Microphone not connected"_s)
                toldId = call.serverId;
            else if (call.summary == u"Recording Started"_s)
                QVERIFY(toldId != 0 && call.replacesId != toldId);
        }
        QVERIFY(std::abs(roughFrequency(recording, m_dir.filePath(u"fallback.wav"_s)) - 1500) > 150);

        // Plugged in again, it is the choice again.
        m_high = loadTone(u"tone_high"_s, 1500);
        QTRY_COMPARE(setting.inputs()->rowCount(), rowsBefore);
        QCOMPARE(setting.chosenRow(), setting.inputs()->rowOf(u"tone_high"_s));
    }

    void unpluggedWhileRecordingStopsAndSendsWhatWasSaid()
    {
        QVERIFY(MicrophoneChoice::choose(kUser, {u"tone_high"_s, u"High"_s}));
        RecorderController recorder;
        QStringList sent;
        recorder.setTranscriptionStep([&sent](QString path) -> QCoro::Task<> {
            sent << path;
            co_return;
        });
        QCoro::waitFor(recorder.startRecording());
        QVERIFY(recorder.isRecording());
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordingDuration() >= 2, 10000);
        m_notifications.calls.clear();

        run(u"pactl"_s, {u"unload-module"_s, m_high});
        // Stopped as the stop key would, and the user told why.
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.isRecording(), 10000);
        QTRY_COMPARE(sent, QStringList{recorder.recordingPath()});
        const QStringList told = notified();
        QVERIFY2(told.size() == 1 && told.first().startsWith(u"Recording Stopped / ‘"_s) &&
                     told.first().endsWith(u"’ was disconnected. What was recorded is being transcribed."_s),
                 qPrintable(told.join(u" | "_s)));
        // What the input sent until then is a complete file.
        const double heard = roughFrequency(recorder.recordingPath(), m_dir.filePath(u"unplugged.wav"_s));
        QVERIFY2(std::abs(heard - 1500) < 150, qPrintable(QString::number(heard)));

        m_high = loadTone(u"tone_high"_s, 1500);
        QTRY_VERIFY(inputOf(u"tone_high"_s));
    }
};

QTEST_MAIN(MicrophoneChoiceTest)
#include "tst_microphone_choice.moc"
