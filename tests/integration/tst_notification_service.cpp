// System notifications and the permission checks, against a notification server on the
// session bus (run inside scripts/with-testenv.sh).

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#include "common_dialog.h"
#include "notice_queue.h"
#include "notification_service.h"
#include "permission_service.h"
#include "presenter.h"
#include "recording_notification_server.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {
// The error text of a failing task, empty when it succeeds. (QCoro::waitFor would not return
// from a task that throws.)
QCoro::Task<QString> failureOf(QCoro::Task<> task)
{
    QString failure;
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    co_return failure;
}
} // namespace

class NotificationServiceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingNotificationServer> m_server;
    Presenter m_presenter; // shows what the services report, as beside the root view
    QTemporaryDir m_bin;

    // A stand-in for the desktop's settings programs, which are not installed here: it
    // records how it was started.
    void installSettingsProgram(const QString &name)
    {
        const QString path = m_bin.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$0 $*\" >> \"" + m_bin.filePath(u"started.txt"_s).toUtf8() + "\"\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QString startedPrograms() const
    {
        QFile f(m_bin.filePath(u"started.txt"_s));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    DialogItem *waitForDialog()
    {
        if (!QTest::qWaitFor([] { return CommonDialog::instance().topDialog() != nullptr; }, 5000))
            return nullptr;
        return CommonDialog::instance().topDialog();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "needs a session bus (scripts/with-testenv.sh)");
        QVERIFY(m_bin.isValid());
        // Only the stand-ins are found, whatever the machine has installed.
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ":/usr/bin:/bin");
    }

    void init()
    {
        m_server = std::make_unique<RecordingNotificationServer>();
        QVERIFY(m_server->start());
        QFile::remove(m_bin.filePath(u"started.txt"_s));
    }

    void cleanup()
    {
        while (auto *dialog = CommonDialog::instance().topDialog())
            dialog->cancel();
        NoticeQueue::instance().clear();
        m_server.reset();
    }

    void showsTitleAndBody()
    {
        QCoro::waitFor(NotificationService::showNotification(u"Recording Started"_s,
                                                             u"To Stop Press - Cmd + Opt + S"_s, 1000));
        QTRY_COMPARE(m_server->calls.size(), 1);
        const auto call = m_server->calls.constFirst();
        QCOMPARE(call.summary, u"Recording Started"_s);
        QCOMPARE(call.body, u"To Stop Press - Cmd + Opt + S"_s);
        QCOMPARE(call.appName, u"Voxaly Desktop Companion"_s);
        QCOMPARE(call.replacesId, 0u);
    }

    void bodyMarkupIsEscapedForServersThatReadIt_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        const QString markup = u"<img src=\"http://127.0.0.1:9/x.png\"><b>Bob</b> & co"_s;
        QTest::newRow("server reads markup")
            << QStringList{u"body"_s, u"body-markup"_s, u"body-images"_s}
            << u"&lt;img src=&quot;http://127.0.0.1:9/x.png&quot;&gt;&lt;b&gt;Bob&lt;/b&gt; &amp; co"_s;
        QTest::newRow("plain server") << QStringList{u"body"_s} << markup;
    }

    void bodyMarkupIsEscapedForServersThatReadIt()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        m_server->capabilities = capabilities;
        QCoro::waitFor(NotificationService::showNotification(
            u"Copied <b>"_s, u"<img src=\"http://127.0.0.1:9/x.png\"><b>Bob</b> & co"_s, 1000));
        QTRY_COMPARE(m_server->calls.size(), 1);
        QCOMPARE(m_server->calls.constFirst().body, body);
        // The summary is always plain text.
        QCOMPARE(m_server->calls.constFirst().summary, u"Copied <b>"_s);
    }

    void laterNotificationWithSameIdReplacesEarlier()
    {
        QCoro::waitFor(NotificationService::showNotification(u"Summary in progress"_s,
                                                             u"Processing your audio/text..."_s, 77));
        QCoro::waitFor(NotificationService::showNotification(u"Other"_s, u"unrelated"_s, 78));
        QCoro::waitFor(
            NotificationService::showNotification(u"No Transcript"_s, u"No readable content found."_s, 77));
        QCOMPARE(m_server->calls.size(), 3);
        QCOMPARE(m_server->calls.at(1).replacesId, 0u);
        QCOMPARE(m_server->calls.at(2).replacesId, m_server->calls.at(0).serverId);
        QCOMPARE(m_server->calls.at(2).summary, u"No Transcript"_s);
    }

    void closedNotificationIsNotReplaced()
    {
        QCoro::waitFor(NotificationService::showNotification(u"First"_s, u"one"_s, 5));
        QCOMPARE(m_server->calls.size(), 1);
        m_server->closeNotification(m_server->calls.at(0).serverId);
        // The closing signal travels over the bus; a round trip behind it has seen it.
        QCoro::waitFor(NotificationService::showNotification(u"Unrelated"_s, u"two"_s, 6));
        QCoro::waitFor(NotificationService::showNotification(u"Second"_s, u"three"_s, 5));
        QCOMPARE(m_server->calls.size(), 3);
        QCOMPARE(m_server->calls.at(2).replacesId, 0u);
    }

    void defaultIdIsTheCurrentSecond()
    {
        // Two notifications without an id in the same second share it; retried when a second
        // boundary falls between them.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_server->calls.clear();
            const qint64 before = QDateTime::currentSecsSinceEpoch();
            QCoro::waitFor(NotificationService::showNotification(u"A"_s, u"a"_s));
            QCoro::waitFor(NotificationService::showNotification(u"B"_s, u"b"_s));
            if (QDateTime::currentSecsSinceEpoch() != before)
                continue;
            QCOMPARE(m_server->calls.size(), 2);
            QCOMPARE(m_server->calls.at(1).replacesId, m_server->calls.at(0).serverId);
            return;
        }
        QFAIL("no two notifications fell into the same second");
    }

    void idOutsideSigned32BitsIsRejected_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("largest") << qint64(2147483647) << true;
        QTest::newRow("smallest") << qint64(-2147483648LL) << true;
        QTest::newRow("one above") << qint64(2147483648LL) << false;
        QTest::newRow("one below") << qint64(-2147483649LL) << false;
    }

    void idOutsideSigned32BitsIsRejected()
    {
        QFETCH(qint64, id);
        QFETCH(bool, accepted);
        const QString failure =
            QCoro::waitFor(failureOf(NotificationService::showNotification(u"T"_s, u"B"_s, id)));
        QCOMPARE(failure.isEmpty(), accepted);
        QCOMPARE(m_server->calls.size(), accepted ? 1 : 0);
    }

    void failureOfTheServerReachesTheCaller()
    {
        m_server->refusing = true;
        QVERIFY(
            !QCoro::waitFor(failureOf(NotificationService::showNotification(u"T"_s, u"B"_s, 1))).isEmpty());
    }

    void permissionWithServerShowsNoDialog()
    {
        QCOMPARE(QCoro::waitFor(NotificationService::requestNotificationPermission()), true);
        QCOMPARE(CommonDialog::instance().topDialog(), nullptr);
        QCoro::waitFor(NotificationService::initialize());
        QCOMPARE(CommonDialog::instance().topDialog(), nullptr);
    }

    void permissionWithoutServerExplains_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("hasProgram");
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("notice");
        QTest::newRow("cancel") << false << true << QString() << QString();
        QTest::newRow("open settings")
            << true << true << u"gnome-control-center notifications"_s << QString();
        // Nothing to start: the user is told where to go instead.
        QTest::newRow("open settings, no program")
            << true << false << QString()
            << u"Settings Not Found: Open your desktop's notification settings and allow notifications for "
               u"Voxaly Desktop Companion."_s;
    }

    void permissionWithoutServerExplains()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, hasProgram);
        QFETCH(QString, started);
        QFETCH(QString, notice);
        QFile::remove(m_bin.filePath(u"gnome-control-center"_s));
        QSignalSpy notices(&NoticeQueue::instance(), &NoticeQueue::noticeShown);
        if (hasProgram)
            installSettingsProgram(u"gnome-control-center"_s);
        m_server->refusing = true;

        auto task = NotificationService::requestNotificationPermission();
        DialogItem *dialog = waitForDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title, u"Notification Permission Required"_s);
        QCOMPARE(
            dialog->messageText(),
            u"To receive important alerts, please allow notifications for Voxaly Desktop Companion in your "
            u"desktop's notification settings."_s);
        QCOMPARE(dialog->buttonTitle, u"Open Settings"_s);
        QCOMPARE(dialog->cancelButtonTitle, u"Cancel"_s);
        QVERIFY(dialog->showCancelButton);
        QCOMPARE(dialog->icon, u"assets/images/ui/bell-off.svg"_s);
        if (!hasProgram)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(u"Could not open the notification settings"_s));
        confirm ? dialog->confirm() : dialog->cancel();
        QCOMPARE(QCoro::waitFor(std::move(task)), false);
        if (!started.isEmpty())
            QTRY_VERIFY(startedPrograms().endsWith(started));
        else
            QCOMPARE(startedPrograms(), QString());
        if (notice.isEmpty()) {
            QCOMPARE(notices.size(), 0);
        } else {
            QTRY_COMPARE(notices.size(), 1);
            QCOMPARE(notices.first().at(0).toString() + u": "_s + notices.first().at(1).toString(), notice);
        }
    }

    void microphoneAllowedWhenAnInputExists()
    {
        // The test desktop has a virtual microphone.
        QCOMPARE(QCoro::waitFor(PermissionService::requestMicrophonePermission()), true);
        QCOMPARE(CommonDialog::instance().topDialog(), nullptr);
    }

    void microphoneCheckBeginsWithNotificationCheck()
    {
        m_server->refusing = true;
        auto task = PermissionService::requestMicrophonePermission();
        DialogItem *dialog = waitForDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title, u"Notification Permission Required"_s);
        dialog->cancel();
        // The refused notifications stop nothing: the microphone is still allowed.
        QCOMPARE(QCoro::waitFor(std::move(task)), true);
    }
};

QTEST_GUILESS_MAIN(NotificationServiceTest)
#include "tst_notification_service.moc"
