// A desktop without any microphone: the recorder refuses to start and explains where to
// allow one. This test cuts itself off from the sound server before anything audio starts.

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common_dialog.h"
#include "notice_queue.h"
#include "permission_service.h"
#include "presenter.h"
#include "recorder_controller.h"
#include "recording_notification_server.h"
#include "recording_presenter.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

class RecorderPermissionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingNotificationServer> m_server;
    Presenter m_presenter;                   // shows what the services report, as beside the root view
    RecordingPresenter m_recordingPresenter; // and what the recorder reports
    QTemporaryDir m_bin;

    QString startedPrograms() const
    {
        QFile f(m_bin.filePath(u"started.txt"_s));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    // A stand-in for the sound settings program, which is not installed here.
    void installSettingsProgram()
    {
        QFile f(m_bin.filePath(u"pavucontrol"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$0 $*\" >> \"" + m_bin.filePath(u"started.txt"_s).toUtf8() + "\"\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
        m_server = std::make_unique<RecordingNotificationServer>();
        QVERIFY(m_server->start());
        QVERIFY(m_bin.isValid());
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ":/usr/bin:/bin");
    }

    void refusedMicrophone_data()
    {
        QTest::addColumn<bool>("openSettings");
        QTest::addColumn<bool>("hasProgram");
        QTest::addColumn<QString>("notice");
        QTest::newRow("cancel") << false << true << QString();
        QTest::newRow("open settings") << true << true << QString();
        // Nothing to start: the user is told where to go instead.
        QTest::newRow("open settings, no program") << true << false
                                                   << u"Settings Not Found: Open your desktop's sound "
                                                      u"settings and allow microphone input for Voxaly "
                                                      u"Desktop Companion."_s;
    }

    void refusedMicrophone()
    {
        QFETCH(bool, openSettings);
        QFETCH(bool, hasProgram);
        QFETCH(QString, notice);
        QFile::remove(m_bin.filePath(u"started.txt"_s));
        QFile::remove(m_bin.filePath(u"pavucontrol"_s));
        if (hasProgram)
            installSettingsProgram();
        NoticeQueue::instance().clear();
        QSignalSpy notices(&NoticeQueue::instance(), &NoticeQueue::noticeShown);
        m_server->calls.clear();
        QDir(RecorderController::recordingsFolder()).removeRecursively();

        RecorderController recorder;
        auto start = recorder.startRecording();
        QTRY_VERIFY(CommonDialog::instance().topDialog());
        DialogItem *dialog = CommonDialog::instance().topDialog();
        QCOMPARE(dialog->title, u"Microphone Permission Required"_s);
        QCOMPARE(dialog->messageText(), u"Please allow microphone input for Voxaly Desktop Companion in your "
                                        u"desktop's sound settings to use "
                                        u"voice features."_s);
        QCOMPARE(dialog->buttonTitle, u"Open Settings"_s);
        QCOMPARE(dialog->cancelButtonTitle, u"Cancel"_s);
        QCOMPARE(dialog->icon, u"assets/images/ui/mic-off.svg"_s);
        if (openSettings && !hasProgram)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Could not open the sound settings"_s));
        openSettings ? dialog->confirm() : dialog->cancel();
        QCoro::waitFor(std::move(start));

        // Nothing changed and the recorder said nothing itself.
        QVERIFY(!recorder.isRecording());
        QCOMPARE(recorder.recordingPath(), QString());
        QCOMPARE(m_server->calls.size(), 0);
        QVERIFY(QDir(RecorderController::recordingsFolder()).entryList({u"*.m4a"_s}).isEmpty());
        if (openSettings && hasProgram)
            QTRY_VERIFY(startedPrograms().endsWith(u"pavucontrol --tab=4"_s));
        else
            QCOMPARE(startedPrograms(), QString());
        if (notice.isEmpty()) {
            QCOMPARE(notices.size(), 0);
        } else {
            QTRY_COMPARE(notices.size(), 1);
            QCOMPARE(notices.first().at(0).toString() + u": "_s + notices.first().at(1).toString(), notice);
        }
    }
};

int main(int argc, char **argv)
{
    // No sound server: the desktop reports no audio input at all.
    qputenv("PULSE_SERVER", "unix:/nonexistent/voxaly-no-sound");
    qputenv("PULSE_CLIENTCONFIG", "/nonexistent");
    QCoreApplication app(argc, argv);
    RecorderPermissionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recorder_permission.moc"
