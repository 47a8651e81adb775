// What the user is told when the upload after a stop fails: the recording is made from the
// virtual microphone, stopped through the recorder's own stop, and the development service
// answers with an error, drops the connection or never answers. The message must still be on
// screen once the stop has finished.
// Run inside scripts/with-testenv.sh (PulseAudio, X server, D-Bus session).

#include <QtTest>

#include <QCoroTask>
#include <QCoroTimer>

#include "app_settings.h"
#include "app_translation.h"
#include "common_dialog.h"
#include "navigator.h"
#include "network_http.h"
#include "note_controller.h"
#include "notice_queue.h"
#include "preferences_util.h"
#include "presenter.h"
#include "recorder_controller.h"
#include "recording_presenter.h"

#include "recording_notification_server.h"
#include "test_devserver.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

class StopErrorsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void failedUploadStaysTold_data();
    void failedUploadStaysTold();

private:
    TestDevserver m_server;
    Presenter m_presenter;                   // shows what the services report, as beside the root view
    RecordingPresenter m_recordingPresenter; // and what the recorder reports
    RecordingNotificationServer m_notifications;
};

void StopErrorsTest::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
    QVERIFY(m_notifications.start());
    QVERIFY(m_server.start());
    QCoro::waitFor(AppTranslation::instance().loadJson());
    AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    const QString token = m_server.signIn(u"Stella Stopper"_s, u"stella@example.test"_s);
    QVERIFY(!token.isEmpty());
    QVERIFY(QCoro::waitFor(PreferencesUtil::storeUserToken(token)));
    QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
}

void StopErrorsTest::init()
{
    NoticeQueue::instance().clear();
    m_server.clearFaults();
    QDir(RecorderController::recordingsFolder()).removeRecursively();
    Navigator::instance().reset();
    Navigator::instance().setFirstPage(u"MainHomeScreen"_s);
    Navigator::instance().push(u"RecorderScreen"_s);
}

void StopErrorsTest::cleanup()
{
    while (auto *dialog = CommonDialog::instance().topDialog())
        dialog->confirm();
    NetworkHttp::instance().setTimeout(std::chrono::seconds(120));
    QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
}

void StopErrorsTest::failedUploadStaysTold_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("notice");      // "title: message", or empty
    QTest::addColumn<QString>("dialogTitle"); // a translation key, or empty

    QTest::newRow("service error with its message")
        << uR"(status=500;body={"message":"The service broke."})"_s << 0 << u"Error: The service broke."_s
        << QString();
    QTest::newRow("service error without a message")
        << u"status=500;body={}"_s << 0 << u"Error: Server error occurred"_s << QString();
    QTest::newRow("dropped connection") << u"drop"_s << 0 << QString() << u"lost_connection"_s;
    QTest::newRow("no answer in time") << u"delay=8000"_s << 1500 << QString() << u"lost_connection"_s;
}

void StopErrorsTest::failedUploadStaysTold()
{
    QFETCH(QString, fault);
    QFETCH(int, timeoutMs);
    QFETCH(QString, notice);
    QFETCH(QString, dialogTitle);
    if (timeoutMs) {
        NetworkHttp::instance().setTimeout(std::chrono::milliseconds(timeoutMs));
        QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
    }
    // Every attempt: Qt sends a request again once when the connection closes under it.
    QVERIFY(m_server.queueFault(u"/v1/transcript/extension"_s, fault, 0));

    RecorderController recorder;
    QCoro::waitFor(recorder.startRecording());
    QVERIFY(recorder.isRecording());
    QTest::qWait(1000);
    QCoro::waitFor(recorder.stopRecording());
    QVERIFY(!recorder.isProcessing());

    // The stop has ended; what went wrong is still on screen, above the notes.
    const auto &navigator = Navigator::instance();
    if (!notice.isEmpty()) {
        QVERIFY(NoticeQueue::instance().isShowing());
        QCOMPARE(NoticeQueue::instance().title() + u": "_s + NoticeQueue::instance().message(), notice);
        QCOMPARE(navigator.top()->screen, u"MainHomeScreen"_s);
    } else {
        DialogItem *dialog = CommonDialog::instance().topDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title, AppTranslation::instance().tr(dialogTitle));
        QVERIFY(navigator.top()->dialog);
        QCOMPARE(navigator.stack().at(navigator.stack().size() - 2).screen, u"MainHomeScreen"_s);
        // It stays until the user has read it.
        QTest::qWait(500);
        QCOMPARE(CommonDialog::instance().topDialog(), dialog);
        dialog->confirm();
        QVERIFY(!navigator.isDialogOpen());
    }
    // The recording is kept for another try.
    QVERIFY(QFileInfo::exists(recorder.recordingPath()));
}

QTEST_MAIN(StopErrorsTest)
#include "tst_stop_errors.moc"
