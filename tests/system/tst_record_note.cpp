// From the microphone to a stored note, as a user makes one: a signed-in user opens the
// recorder from the notes list, speaks (espeak-ng played into the virtual microphone), pauses,
// resumes and stops; the note comes back from the development service, lands at the top of
// the list and on the clipboard, and the user was told every step by a notification.
//
// Run inside scripts/with-testenv.sh (X server, D-Bus session, keyring, PulseAudio).

#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>

#include "host_under_test.h"
#include "preference_store.h"
#include "recording_notification_server.h"
#include "secure_store.h"
#include "system_steps.h"
#include "system_walk.h"
#include "test_devserver.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::runTool;
using voxaly::test::shot;
using voxaly::test::SystemWalk;
using voxaly::test::waitUntil;

namespace {
constexpr int kStepTimeout = HostUnderTest::StepTimeout;
const QString kSentence = u"Remember to buy milk and bread tomorrow morning"_s;

/// The audio stream of @p path as ffprobe reports it, with the container's duration.
QJsonObject probe(const QString &path)
{
    const auto result = runTool(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-print_format"_s, u"json"_s,
                                               u"-show_streams"_s, u"-show_format"_s, path});
    const QJsonObject info = QJsonDocument::fromJson(result.out).object();
    QJsonObject stream = info.value(u"streams"_s).toArray().at(0).toObject();
    stream.insert(u"format_duration"_s, info.value(u"format"_s).toObject().value(u"duration"_s));
    return stream;
}
} // namespace

class RecordNoteTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void recordPauseResumeStop();

private:
    qint64 notifiedAt(const QString &title) const;

    SystemWalk m_walk;
    QElapsedTimer m_clock;
    QHash<QString, qint64> m_notifiedAt;
};

void RecordNoteTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop(SystemWalk::Sound))
        QSKIP(why);
    const QString missing = m_walk.prepare({u"espeak-ng"_s, u"paplay"_s, u"ffprobe"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    m_clock.start();
    m_walk.notifications.onNotify = [this](const QString &summary) {
        m_notifiedAt.insert(summary, m_clock.elapsed());
    };

    // A user signed in earlier.
    QVERIFY(!m_walk.devserver.storeSignedInUser(u"Rita Recorder"_s, u"rita@example.test"_s).isEmpty());
    QVERIFY(m_walk.makeSpeech(kSentence));
}

void RecordNoteTest::cleanupTestCase()
{
    m_walk.host.stop();
}

qint64 RecordNoteTest::notifiedAt(const QString &title) const
{
    return m_notifiedAt.value(title, -1);
}

void RecordNoteTest::recordPauseResumeStop()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/VoxalyRecordings"_s)
        .removeRecursively();
    QVERIFY2(m_walk.startAtNotes(HostUnderTest::environment(m_walk.devserver.origin())),
             qPrintable(m_walk.describe()));

    // The notes list's record button opens the recorder, which starts at once.
    QVERIFY2(m_walk.startRecording(), qPrintable(m_walk.describe()));
    QVERIFY(m_walk.speak());
    shot(u"record-recording"_s);

    // Paused speech is not recorded.
    QVERIFY2(m_walk.host.press(u"Pause Recording"_s), qPrintable(m_walk.host.describe()));
    QVERIFY(m_walk.notifications.waitNotified(u"Recording Paused"_s));
    QVERIFY(m_walk.speak());
    shot(u"record-paused"_s);
    QVERIFY2(m_walk.host.press(u"Resume Recording"_s), qPrintable(m_walk.host.describe()));
    QVERIFY(m_walk.notifications.waitNotified(u"Recording Resumed"_s));
    QVERIFY(m_walk.speak());

    const qsizetype before = m_walk.host.screens().size();
    QVERIFY2(m_walk.stopRecording(), qPrintable(m_walk.describe()));
    const qint64 recordedMs = (notifiedAt(u"Recording Paused"_s) - notifiedAt(u"Recording Started"_s)) +
                              (notifiedAt(u"Recording Stopped"_s) - notifiedAt(u"Recording Resumed"_s));

    // Back on the notes list once the note is in; the clipboard holds its text.
    QVERIFY2(m_walk.host.waitForScreen(u"MainHomeScreen"_s, before), qPrintable(m_walk.host.describe()));
    QString copied;
    QVERIFY2(waitUntil(
                 [&] {
                     copied = QGuiApplication::clipboard()->text();
                     return !copied.isEmpty();
                 },
                 SystemWalk::NoteTimeout),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(copied.contains(u"tomorrow"_s, Qt::CaseInsensitive), qPrintable(copied));

    // The note's row is the first one under the header: its title is where the text begins.
    QList<voxaly::test::AccessibleNode> titles;
    QVERIFY2(waitUntil(
                 [&] {
                     titles.clear();
                     for (const auto &node : m_walk.host.showingNodes()) {
                         if (node.role == u"label"_s && !node.name.isEmpty() &&
                             copied.startsWith(node.name.section(u' ', 0, 1), Qt::CaseInsensitive) &&
                             node.name.size() > 3)
                             titles << node;
                     }
                     return !titles.isEmpty();
                 },
                 kStepTimeout),
             qPrintable(m_walk.host.describe()));
    shot(u"record-note-listed"_s);

    // The file: AAC-LC, 48 kHz, mono, about 128 kb/s, as long as the time recorded.
    const QFileInfoList files =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/VoxalyRecordings"_s)
            .entryInfoList({u"record_*.m4a"_s}, QDir::Files, QDir::Time);
    QCOMPARE(files.size(), 1);
    const QJsonObject audio = probe(files.first().absoluteFilePath());
    QCOMPARE(audio.value(u"codec_name"_s).toString(), u"aac"_s);
    QCOMPARE(audio.value(u"profile"_s).toString(), u"LC"_s);
    QCOMPARE(audio.value(u"sample_rate"_s).toString(), u"48000"_s);
    QCOMPARE(audio.value(u"channels"_s).toInt(), 1);
    const double bitRate = audio.value(u"bit_rate"_s).toString().toDouble();
    QVERIFY2(bitRate > 64000 && bitRate < 200000, qPrintable(QString::number(bitRate)));
    const double seconds = audio.value(u"format_duration"_s).toString().toDouble();
    QVERIFY2(std::abs(seconds - recordedMs / 1000.0) < 1.0,
             qPrintable(u"file %1 s, recorded %2 s"_s.arg(seconds).arg(recordedMs / 1000.0)));

    // The recording, its folder, the database and its folder are this user's alone.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         u"/Voxaly/voxaly-desktop-companion"_s;
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    for (const QString &path : QStringList{files.first().absoluteFilePath(), files.first().absolutePath(),
                                           data, data + u"/voxaly.sqlite"_s}) {
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QVERIFY2(!(QFile::permissions(path) & others), qPrintable(path));
    }

    // Every step was told, in order.
    QStringList told;
    for (const auto &call : m_walk.notifications.calls)
        told << call.summary + u": "_s + call.body;
    const QStringList recording{
        u"Recording Started: To Stop Press - Ctrl + Super + Alt + S"_s,
        u"Recording Paused: To Resume Press - Ctrl + Super + Alt + R"_s,
        u"Recording Resumed: To Stop Press - Ctrl + Super + Alt + S"_s,
        u"Recording Stopped: Transcription in Progress"_s,
    };
    QVERIFY2(told.size() == 6, qPrintable(told.join(u" | "_s)));
    QCOMPARE(told.mid(0, 4), recording);
    QVERIFY2(told.mid(4).contains(u"Transcription Complete: Copied to clipboard."_s),
             qPrintable(told.join(u" | "_s)));
    QVERIFY2(told.mid(4).contains(u"Transcription Complete: Your transcription is ready."_s),
             qPrintable(told.join(u" | "_s)));
    m_walk.host.stop();
}

QTEST_MAIN(RecordNoteTest)
#include "tst_record_note.moc"
