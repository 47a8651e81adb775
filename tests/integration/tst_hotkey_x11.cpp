// Global hot keys on the X server of the test desktop, pressed with xdotool
// (run inside scripts/with-testenv.sh).

#include <QCoroTask>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include "controller/recorder_controller.h"
#include "core/controller_registry.h"
#include "platform/hot_key_facility.h"
#include "recording_notification_server.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {
void press(const QString &keys)
{
    QCOMPARE(QProcess::execute(u"xdotool"_s, {u"key"_s, keys}), 0);
}

// Whether registering succeeds. (QCoro::waitFor would not return from a task that throws.)
QCoro::Task<bool> registers(QString id, HotKey hotKey, std::function<void()> handler)
{
    bool ok = true;
    try {
        co_await HotKeyFacility::instance().registerHotKey(id, hotKey, std::move(handler));
    } catch (const HotKeyError &) {
        ok = false;
    }
    co_return ok;
}

HotKey superAlt(char key)
{
    return HotKey{key, {HotKeyModifier::Meta, HotKeyModifier::Alt}};
}
} // namespace

class HotKeyTest : public QObject
{
    Q_OBJECT

    HotKeyFacility &keys() { return HotKeyFacility::instance(); }

    // X delivers events in order: once a later key has arrived, an earlier one would have too.
    void pressSentinelAndWait()
    {
        int sentinel = 0;
        QCoro::waitFor(keys().registerHotKey(u"sentinel"_s, superAlt('z'), [&] { ++sentinel; }));
        press(u"super+alt+z"_s);
        QTRY_COMPARE(sentinel, 1);
        QCoro::waitFor(keys().unregister(u"sentinel"_s));
    }

private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), u"xcb"_s); }

    void cleanup() { QCoro::waitFor(keys().unregisterAll()); }

    void pressRunsHandlerOnce_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("no lock") << QString();
        QTest::newRow("num lock on") << u"Num_Lock"_s;
        QTest::newRow("caps lock on") << u"Caps_Lock"_s;
    }

    void pressRunsHandlerOnce()
    {
        QFETCH(QString, lock);
        int pressed = 0;
        QCoro::waitFor(keys().registerHotKey(u"record"_s, superAlt('r'), [&] { ++pressed; }));
        QCOMPARE(keys().registeredIdentifiers(), QList<QString>{u"record"_s});
        if (!lock.isEmpty())
            press(lock);
        press(u"super+alt+r"_s);
        if (!lock.isEmpty())
            press(lock);
        QTRY_COMPARE(pressed, 1);
        // The release of the keys is no second press.
        pressSentinelAndWait();
        QCOMPARE(pressed, 1);
    }

    void otherModifiersDoNotMatch()
    {
        int pressed = 0;
        QCoro::waitFor(keys().registerHotKey(u"record"_s, superAlt('r'), [&] { ++pressed; }));
        press(u"super+r"_s);
        press(u"super+alt+shift+r"_s);
        pressSentinelAndWait();
        QCOMPARE(pressed, 0);
    }

    void combinationHeldElsewhereFails()
    {
        // The test desktop's window manager holds Super+D (show desktop).
        QVERIFY(!QCoro::waitFor(registers(u"taken"_s, HotKey{'d', {HotKeyModifier::Meta}}, [] {})));
        QVERIFY(keys().registeredIdentifiers().isEmpty());
        // Other combinations still register and work.
        int pressed = 0;
        QVERIFY(QCoro::waitFor(registers(u"free"_s, superAlt('5'), [&] { ++pressed; })));
        press(u"super+alt+5"_s);
        QTRY_COMPARE(pressed, 1);
    }

    void unregisterStopsDelivery()
    {
        int first = 0;
        int second = 0;
        QCoro::waitFor(keys().registerHotKey(u"a"_s, superAlt('1'), [&] { ++first; }));
        QCoro::waitFor(keys().registerHotKey(u"b"_s, superAlt('2'), [&] { ++second; }));
        QCoro::waitFor(keys().unregister(u"a"_s));
        press(u"super+alt+1"_s);
        press(u"super+alt+2"_s);
        QTRY_COMPARE(second, 1);
        QCOMPARE(first, 0);

        QCoro::waitFor(keys().unregisterAll());
        QVERIFY(keys().registeredIdentifiers().isEmpty());
        press(u"super+alt+2"_s);
        pressSentinelAndWait();
        QCOMPARE(second, 1);
    }

    void recorderShortcutTogglesRecording()
    {
        RecordingNotificationServer server;
        QVERIFY(server.start());
        auto *recorder = ControllerRegistry::instance().ensure<RecorderController>(true);
        QTRY_COMPARE(recorder->ownHotKeyIds().size(), 2);

        press(u"super+r"_s);
        QTRY_VERIFY(recorder->isRecording());
        press(u"super+r"_s);
        QTRY_VERIFY(recorder->isPaused());
        press(u"super+r"_s);
        QTRY_VERIFY(!recorder->isPaused());
        QVERIFY(recorder->isRecording());
        QCoro::waitFor(recorder->discardRecording());
        // The discard notification is posted without waiting for it.
        QTRY_COMPARE(server.summaries(), (QStringList{u"Recording Started"_s, u"Recording Paused"_s,
                                                      u"Recording Resumed"_s, u"Recording Discarded"_s}));
        ControllerRegistry::instance().clear();
        QTRY_VERIFY(keys().registeredIdentifiers().isEmpty());
    }
};

QTEST_MAIN(HotKeyTest)
#include "tst_hotkey_x11.moc"
