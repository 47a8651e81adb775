// The microphone list of the settings screen: it shows the system default and every connected
// input, a click chooses one for the signed-in user, and it follows inputs plugged in and out
// while it is open (run inside scripts/with-testenv.sh: its sound server provides the inputs).
// With VOXALY_SCREENSHOT_DIR set it also saves what it drew there (VOXALY_SCREENSHOT_THEME=dark
// for the dark theme).

#include <QAudioDevice>
#include <QCoroTask>
#include <QDBusConnection>
#include <QMediaDevices>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

#include "app_translation.h"
#include "microphone_choice.h"
#include "preferences_util.h"
#include "recording_notification_server.h"
#include "screen_view.h"

using namespace Qt::StringLiterals;
using namespace voxaly;
using voxaly::test::findShown;

namespace {
const QString kUser = u"user-settings-mic"_s;

QString systemDefault()
{
    return AppTranslation::instance().tr(u"system_default_microphone"_s);
}

QString pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(u"pactl"_s, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The description the platform gives the connected input @p id; empty when it is not connected.
QString descriptionOf(const QString &id)
{
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        if (QString::fromUtf8(device.id()) == id)
            return device.description();
    }
    return {};
}
} // namespace

class SettingMicrophoneTest : public QObject
{
    Q_OBJECT

    QQuickItem *combo(const QString &shown) const
    {
        return findShown(m_view->contentItem(),
                         AppTranslation::instance().tr(u"microphone"_s) + u": "_s + shown,
                         QAccessible::ComboBox);
    }

    QObject *popup(QQuickItem *box) const { return box->property("popup").value<QObject *>(); }

    // The entry of the open list that reads @p name.
    QQuickItem *entry(QQuickItem *box, const QString &name) const
    {
        return findShown(popup(box)->property("contentItem").value<QQuickItem *>(), name);
    }

    bool openList(QQuickItem *box)
    {
        if (!voxaly::test::clickWhereDrawn(m_view.get(), box))
            return false;
        return QTest::qWaitFor([&] { return popup(box)->property("opened").toBool(); });
    }

    RecordingNotificationServer m_notifications;
    std::unique_ptr<QQuickView> m_view;
    QString m_tone;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
        QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"),
                 "needs the sound server of scripts/with-testenv.sh");
        QVERIFY(m_notifications.start());
        QCoro::waitFor(PreferencesUtil::saveUserId(kUser));
        QCoro::waitFor(AppTranslation::instance().loadJson());
        QCOMPARE(systemDefault(), u"System default"_s);
        voxaly::test::prepareScreens();
    }

    void init()
    {
        m_view = voxaly::test::showScreen(u"Shell/SettingScreen.qml"_s, true);
        QVERIFY(m_view);
    }

    void cleanup()
    {
        m_view.reset();
        if (!m_tone.isEmpty())
            pactl({u"unload-module"_s, m_tone});
        m_tone.clear();
        MicrophoneChoice::choose(kUser, {});
    }

    void listsEveryInputAndChoosesOne()
    {
        QQuickItem *box = combo(systemDefault());
        QVERIFY(box);
        voxaly::test::screenshot(m_view.get(), u"settings_microphone"_s);

        QVERIFY(openList(box));
        voxaly::test::screenshot(m_view.get(), u"settings_microphone_list"_s);
        // The list lays its entries out with the next frame.
        QTRY_VERIFY(entry(box, systemDefault()));
        const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
        QVERIFY(!inputs.isEmpty());
        for (const QAudioDevice &input : inputs)
            QTRY_VERIFY2(entry(box, input.description()), qPrintable(input.description()));

        const QAudioDevice picked = inputs.constLast();
        QVERIFY(voxaly::test::clickWhereDrawn(m_view.get(), entry(box, picked.description())));
        QTRY_VERIFY(!popup(box)->property("visible").toBool());
        QCOMPARE(MicrophoneChoice::chosen(kUser).id, QString::fromUtf8(picked.id()));
        QCOMPARE(MicrophoneChoice::chosen(kUser).name, picked.description());
        QCOMPARE(box, combo(picked.description()));

        // Shown again, the screen starts from the stored choice.
        m_view = voxaly::test::showScreen(u"Shell/SettingScreen.qml"_s, true);
        QVERIFY(m_view);
        QVERIFY(combo(picked.description()));
    }

    void followsInputsPluggedInAndOut()
    {
        QQuickItem *box = combo(systemDefault());
        QVERIFY(box);
        QVERIFY(openList(box));

        m_tone = pactl(
            {u"load-module"_s, u"module-sine-source"_s, u"source_name=tone_settings"_s, u"frequency=880"_s});
        QVERIFY2(m_tone.toInt() > 0, qPrintable(m_tone));
        QTRY_VERIFY(!descriptionOf(u"tone_settings"_s).isEmpty());
        const QString name = descriptionOf(u"tone_settings"_s);
        QTRY_VERIFY(entry(box, name));
        QVERIFY(voxaly::test::clickWhereDrawn(m_view.get(), entry(box, name)));
        QTRY_COMPARE(combo(name), box);

        m_notifications.calls.clear();
        pactl({u"unload-module"_s, m_tone});
        m_tone.clear();
        QTRY_COMPARE(combo(systemDefault()), box);
        QTRY_VERIFY(m_notifications.summaries().contains(u"Microphone not connected"_s));
        QCOMPARE(m_notifications.calls.constFirst().body,
                 u"‘"_s + name + u"’ is not connected. Recording from the system default."_s);
        QVERIFY(openList(box));
        QTRY_VERIFY(entry(box, systemDefault()));
        QVERIFY(!entry(box, name));
        QCOMPARE(MicrophoneChoice::chosen(kUser).id, u"tone_settings"_s);

        // Back again, it is the choice again.
        m_tone = pactl(
            {u"load-module"_s, u"module-sine-source"_s, u"source_name=tone_settings"_s, u"frequency=880"_s});
        QTRY_VERIFY(entry(box, name));
        QTRY_COMPARE(combo(name), box);
    }
};

QTEST_MAIN(SettingMicrophoneTest)
#include "tst_setting_microphone.moc"
