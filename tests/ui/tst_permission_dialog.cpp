// The settings dialogs of a refused permission as the root view draws them, in the running
// desktop's words, and the notice that says where to go when the desktop has no settings
// program. With VOXALY_SCREENSHOT_DIR set it saves what it drew (VOXALY_SCREENSHOT_THEME=dark
// for the dark theme). Run inside scripts/with-testenv.sh.

#include <QCoroTask>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common_dialog.h"
#include "navigator.h"
#include "notice_queue.h"
#include "presenter.h"
#include "recording_notification_server.h"
#include "screen_view.h"
#include "service_events.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {
// The shown item whose text is @p text, through the visual tree.
QQuickItem *findText(QQuickItem *root, const QString &text)
{
    if (!root || !root->isVisible() || root->opacity() == 0)
        return nullptr;
    if (root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findText(child, text))
            return found;
    }
    return nullptr;
}
} // namespace

class PermissionDialogTest : public QObject
{
    Q_OBJECT

    Presenter m_presenter; // shows what the services report, as beside the root view
    std::unique_ptr<RecordingNotificationServer> m_server;
    std::unique_ptr<QQuickView> m_view;
    QTemporaryDir m_bin;

    QQuickItem *root() { return m_view->rootObject(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
        // Confirming opens the desktop's settings program; none of them is found here.
        QVERIFY(m_bin.isValid());
        qputenv("PATH", QFile::encodeName(m_bin.path()));
        m_server = std::make_unique<RecordingNotificationServer>();
        QVERIFY(m_server->start());
        voxaly::test::prepareScreens();
    }

    void init()
    {
        Navigator::instance().reset();
        NoticeQueue::instance().clear();
        m_view = voxaly::test::showScreen(u"Shell/RootView.qml"_s);
        QVERIFY(m_view);
        // The empty notice card slides out of sight once the window has its size.
        QTRY_VERIFY(!voxaly::test::findVisible(root(), u"notice"_s));
    }

    void cleanup()
    {
        while (auto *dialog = CommonDialog::instance().topDialog())
            dialog->cancel();
        NoticeQueue::instance().clear();
        m_view.reset();
    }

    void dialogNamesTheDesktopsSettings_data()
    {
        QTest::addColumn<ServiceEvents::SettingsPage>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("notice");
        QTest::newRow("microphone")
            << ServiceEvents::SettingsPage::Microphone << u"Microphone Permission Required"_s
            << u"Please allow microphone input for Voxaly Desktop Companion in your desktop's sound settings "
               u"to use voice features."_s
            << u"Open your desktop's sound settings and allow microphone input for Voxaly Desktop Companion."_s;
        QTest::newRow("notifications")
            << ServiceEvents::SettingsPage::Notifications << u"Notification Permission Required"_s
            << u"To receive important alerts, please allow notifications for Voxaly Desktop Companion in "
               u"your "
               u"desktop's notification settings."_s
            << u"Open your desktop's notification settings and allow notifications for Voxaly Desktop "
               u"Companion."_s;
    }

    void dialogNamesTheDesktopsSettings()
    {
        QFETCH(ServiceEvents::SettingsPage, page);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, notice);
        const QString name =
            page == ServiceEvents::SettingsPage::Microphone ? u"microphone"_s : u"notifications"_s;

        auto asked = ServiceEvents::instance().askToOpenSettings(page);
        QTRY_VERIFY(voxaly::test::findVisible(root(), u"confirmationDialog"_s));
        QTRY_VERIFY(findText(root(), title));
        QVERIFY(findText(root(), message));
        QQuickItem *open = voxaly::test::findVisible(root(), u"dialogConfirm"_s);
        QVERIFY(open);
        QCOMPARE(open->property("text").toString(), u"Open Settings"_s);
        voxaly::test::screenshot(m_view.get(), u"permission_dialog_"_s + name);

        // No settings program: confirming leaves the user a notice saying where to go.
        QSignalSpy shown(&NoticeQueue::instance(), &NoticeQueue::noticeShown);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Could not open the .* settings"_s));
        QVERIFY(voxaly::test::clickWhereDrawn(m_view.get(), open));
        QCoro::waitFor(std::move(asked));
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.first().at(0).toString(), u"Settings Not Found"_s);
        QCOMPARE(shown.first().at(1).toString(), notice);
        QTRY_VERIFY(findText(root(), notice));
        voxaly::test::screenshot(m_view.get(), u"settings_missing_notice_"_s + name, 600);
    }
};

QTEST_MAIN(PermissionDialogTest)
#include "tst_permission_dialog.moc"
