// Global hot keys on the X server of the test desktop, pressed with xdotool
// (run inside scripts/with-testenv.sh).

#include <QAbstractNativeEventFilter>
#include <QCoroTask>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <xcb/xcb.h>

#include "controller_registry.h"
#include "hot_key_facility.h"
#include "recorder_controller.h"
#include "recording_notification_server.h"
#include "x11_hot_keys.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {
void press(const QString &keys)
{
    QCOMPARE(QProcess::execute(u"xdotool"_s, {u"key"_s, keys}), 0);
}

/// Keeps @p keys down for @p seconds, as a finger resting on them does.
void hold(const QString &keys, const QString &seconds)
{
    QCOMPARE(QProcess::execute(u"xdotool"_s, {u"keydown"_s, keys, u"sleep"_s, seconds, u"keyup"_s, keys}), 0);
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

/// The keycode that carries @p keysym now ("r"), from xmodmap's table; 0 when none does.
int keycodeOf(const QString &keysym)
{
    const QRegularExpression line(u"^keycode\\s+(\\d+) = "_s + keysym + u"(\\s|$)"_s,
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(run(u"xmodmap"_s, {u"-pke"_s}));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

/// Counts the key presses X reports on the root window, repeats included: what the grabs
/// receive before the facility decides what counts. Installed after the facility's filter,
/// so it sees each event first.
class RootPresses : public QAbstractNativeEventFilter
{
public:
    RootPresses() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~RootPresses() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t *>(message)->response_type & ~0x80) == XCB_KEY_PRESS)
            ++count;
        return false;
    }
    int count = 0;
};

// Whether registering succeeds. (QCoro::waitFor would not return from a task that throws.)
QCoro::Task<bool> registers(QString id, HotKey hotKey, std::function<void()> handler)
{
    bool ok = true;
    try {
        co_await HotKeyFacility::instance().registerHotKey(id, hotKey, HotKeyPurpose{}, std::move(handler));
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
        QCoro::waitFor(
            keys().registerHotKey(u"sentinel"_s, superAlt('z'), HotKeyPurpose{}, [&] { ++sentinel; }));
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
        QCoro::waitFor(
            keys().registerHotKey(u"record"_s, superAlt('r'), HotKeyPurpose{}, [&] { ++pressed; }));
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
        QCoro::waitFor(
            keys().registerHotKey(u"record"_s, superAlt('r'), HotKeyPurpose{}, [&] { ++pressed; }));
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
        QCoro::waitFor(keys().registerHotKey(u"a"_s, superAlt('1'), HotKeyPurpose{}, [&] { ++first; }));
        QCoro::waitFor(keys().registerHotKey(u"b"_s, superAlt('2'), HotKeyPurpose{}, [&] { ++second; }));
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

    // A combination held for three seconds acts once, although X repeats the key all along.
    void heldCombinationActsOnce_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("no lock") << QString();
        QTest::newRow("num lock on") << u"Num_Lock"_s;
    }

    void heldCombinationActsOnce()
    {
        QFETCH(QString, lock);
        // The test's X server repeats held keys, as a desktop does.
        QCOMPARE(QProcess::execute(u"xset"_s, {u"r"_s, u"on"_s}), 0);
        QVERIFY(run(u"xset"_s, {u"q"_s}).contains(QRegularExpression(u"auto repeat:\\s+on"_s)));
        int pressed = 0;
        QCoro::waitFor(
            keys().registerHotKey(u"record"_s, superAlt('r'), HotKeyPurpose{}, [&] { ++pressed; }));
        if (!lock.isEmpty())
            press(lock);
        RootPresses presses;
        hold(u"super+alt+r"_s, u"3"_s);
        QTRY_COMPARE(pressed, 1);
        pressSentinelAndWait();
        if (!lock.isEmpty())
            press(lock);
        // The press itself, the repeats of three seconds and the sentinel's press.
        QVERIFY2(presses.count > 10, qPrintable(u"X reported %1 presses"_s.arg(presses.count)));
        QCOMPARE(pressed, 1);
        // Let go and press again: a second action.
        press(u"super+alt+r"_s);
        QTRY_COMPARE(pressed, 2);
    }

    // After the keyboard is mapped anew, the combination is grabbed on the key that now
    // produces its letter, and the key that used to produce it no longer acts.
    void followsKeyboardMappingChanges_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("remap");
        QTest::addColumn<QStringList>("restore");
        const int r = keycodeOf(u"r"_s);
        const int x = keycodeOf(u"x"_s);
        const auto assign = [](int a, const QString &atA, int b, const QString &atB) {
            return QStringList{u"-e"_s, u"keycode %1 = %2"_s.arg(a).arg(atA), u"-e"_s,
                               u"keycode %1 = %2"_s.arg(b).arg(atB)};
        };
        QTest::newRow("a key moved with xmodmap")
            << u"xmodmap"_s << assign(r, u"x X"_s, x, u"r R"_s) << assign(r, u"r R"_s, x, u"x X"_s);
        // A new keymap: XKB announces it with its own notification.
        QTest::newRow("a layout set with setxkbmap")
            << u"setxkbmap"_s << QStringList{u"us"_s, u"-variant"_s, u"dvorak"_s} << QStringList{u"us"_s};
    }

    void followsKeyboardMappingChanges()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, remap);
        QFETCH(QStringList, restore);
        const int before = keycodeOf(u"r"_s);
        QVERIFY(before != 0);
        int pressed = 0;
        QCoro::waitFor(
            keys().registerHotKey(u"record"_s, superAlt('r'), HotKeyPurpose{}, [&] { ++pressed; }));
        auto *x11 = dynamic_cast<X11HotKeys *>(&keys());
        QVERIFY(x11);
        QCOMPARE(x11->grabbedKeycodes(u"record"_s), QList<int>{before});

        QCOMPARE(QProcess::execute(program, remap), 0);
        const auto restored = qScopeGuard([&] { QProcess::execute(program, restore); });
        const int after = keycodeOf(u"r"_s);
        QVERIFY(after != 0 && after != before);
        QTRY_COMPARE(x11->grabbedKeycodes(u"record"_s), QList<int>{after});

        // The key that used to be R, now another letter.
        const QRegularExpression line(u"^keycode\\s+%1 = (\\S+)"_s.arg(before),
                                      QRegularExpression::MultilineOption);
        const QString there = line.match(run(u"xmodmap"_s, {u"-pke"_s})).captured(1);
        QVERIFY(!there.isEmpty());
        press(u"super+alt+"_s + there);
        pressSentinelAndWait();
        QCOMPARE(pressed, 0);
        press(u"super+alt+r"_s);
        QTRY_COMPARE(pressed, 1);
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
