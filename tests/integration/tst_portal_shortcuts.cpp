// Global shortcuts through the real xdg-desktop-portal, with a shortcuts backend of the test's
// own behind it: what is bound, when it is bound again, which keys the desktop reports back,
// and which presses reach which handler.
//
// Run inside scripts/with-testenv.sh (D-Bus session bus).

#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "portal_global_shortcuts.h"
#include "test_shortcuts_portal.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {
QList<HotKeyModifier> ctrlSuperAlt()
{
    return {HotKeyModifier::Control, HotKeyModifier::Meta, HotKeyModifier::Alt};
}

QStringList idsOf(const PortalShortcutList &list)
{
    QStringList ids;
    for (const PortalShortcut &s : list)
        ids << s.id;
    return ids;
}
} // namespace

class PortalShortcutsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the session bus of scripts/with-testenv.sh");
        QVERIFY(m_dir.isValid());
        QVERIFY(m_backend.start());
        QVERIFY2(m_backend.startPortal(m_dir.filePath(u"portals"_s)), qPrintable(m_backend.portalOutput()));
    }

    void cleanupTestCase() { m_backend.stop(); }

    void triggerFormat_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<HotKeyModifier>>("modifiers");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("record") << int('r') << ctrlSuperAlt() << u"CTRL+ALT+LOGO+r"_s;
        QTest::newRow("digit") << int('7') << ctrlSuperAlt() << u"CTRL+ALT+LOGO+7"_s;
        QTest::newRow("shift") << int('s') << QList{HotKeyModifier::Shift, HotKeyModifier::Meta}
                               << u"SHIFT+LOGO+s"_s;
        QTest::newRow("no modifier") << int('a') << QList<HotKeyModifier>{} << u"a"_s;
        QTest::newRow("no name for the key") << int('%') << ctrlSuperAlt() << QString();
    }

    void triggerFormat()
    {
        QFETCH(int, key);
        QFETCH(QList<HotKeyModifier>, modifiers);
        QFETCH(QString, trigger);
        QCOMPARE(PortalGlobalShortcuts::portalTrigger(HotKey{key, modifiers}), trigger);
    }

    // A pass registers one shortcut after another; the desktop gets them in one request, with
    // what each does and the keys asked for, and its own words for the keys reach every text.
    void aPassIsBoundOnceWithDescriptionsAndTriggers()
    {
        PortalGlobalShortcuts shortcuts;
        QVERIFY(QCoro::waitFor(shortcuts.isAvailable()));
        const qsizetype before = m_backend.binds.size();
        int records = 0;
        int stops = 0;
        QCoro::waitFor(shortcuts.registerHotKey(u"a1"_s, HotKey{'r', ctrlSuperAlt()},
                                                {u"record"_s, u"Record"_s}, [&] { ++records; }));
        QCoro::waitFor(shortcuts.registerHotKey(u"a2"_s, HotKey{'s', ctrlSuperAlt()},
                                                {u"stop"_s, u"Stop Recording"_s}, [&] { ++stops; }));
        QVERIFY(QCoro::waitFor(shortcuts.settled()));
        QCOMPARE(m_backend.binds.size(), before + 1);
        const TestShortcutsPortal::Bind bind = m_backend.binds.last();
        QCOMPARE(idsOf(bind.shortcuts), (QStringList{u"record"_s, u"stop"_s}));
        QCOMPARE(bind.shortcuts.at(0).properties.value(u"description"_s).toString(), u"Record"_s);
        QCOMPARE(bind.shortcuts.at(0).properties.value(u"preferred_trigger"_s).toString(),
                 u"CTRL+ALT+LOGO+r"_s);
        QCOMPARE(HotKeyTriggers::instance().of(u"stop"_s), u"Ctrl+Alt+Super+S"_s);

        m_backend.press(u"record"_s);
        QTRY_COMPARE(records, 1);
        m_backend.press(u"stop"_s);
        QTRY_COMPARE(stops, 1);
        // Another session's presses, and names nobody registered, reach no one.
        m_backend.press(u"record"_s, u"/org/freedesktop/portal/desktop/session/elsewhere/x"_s);
        m_backend.press(u"nobody"_s);
        m_backend.press(u"stop"_s);
        QTRY_COMPARE(stops, 2);
        QCOMPARE(records, 1);
    }

    // Every recorder change drops and registers everything again: the session already holds
    // all of it, so the desktop is asked nothing; a new shortcut binds the whole list again.
    void registeringTheSameAgainAsksTheDesktopNothing()
    {
        PortalGlobalShortcuts shortcuts;
        int first = 0;
        int second = 0;
        QCoro::waitFor(shortcuts.registerHotKey(u"b1"_s, HotKey{'1', ctrlSuperAlt()},
                                                {u"summary1"_s, u"Summary 1"_s}, [&] { ++first; }));
        QVERIFY(QCoro::waitFor(shortcuts.settled()));
        const qsizetype bound = m_backend.binds.size();
        for (int pass = 0; pass < 3; ++pass) {
            QCoro::waitFor(shortcuts.unregisterAll());
            QCoro::waitFor(shortcuts.registerHotKey(u"c"_s + QString::number(pass),
                                                    HotKey{'1', ctrlSuperAlt()},
                                                    {u"summary1"_s, u"Summary 1"_s}, [&] { ++second; }));
            QVERIFY(QCoro::waitFor(shortcuts.settled()));
        }
        QCOMPARE(m_backend.binds.size(), bound);
        // The handler registered last holds the name.
        m_backend.press(u"summary1"_s);
        QTRY_COMPARE(second, 1);
        QCOMPARE(first, 0);

        QCoro::waitFor(shortcuts.registerHotKey(u"d"_s, HotKey{'2', ctrlSuperAlt()},
                                                {u"summary2"_s, u"Summary 2"_s}, [] {}));
        QVERIFY(QCoro::waitFor(shortcuts.settled()));
        QCOMPARE(m_backend.binds.size(), bound + 1);
        QCOMPARE(idsOf(m_backend.binds.last().shortcuts), (QStringList{u"summary1"_s, u"summary2"_s}));

        // A new description (another format in the slot) is shown to the desktop as well.
        QCoro::waitFor(shortcuts.registerHotKey(u"e"_s, HotKey{'2', ctrlSuperAlt()},
                                                {u"summary2"_s, u"Summary 2: To-Do List"_s}, [] {}));
        QVERIFY(QCoro::waitFor(shortcuts.settled()));
        QCOMPARE(m_backend.binds.size(), bound + 2);
        QCOMPARE(m_backend.binds.last().shortcuts.at(1).properties.value(u"description"_s).toString(),
                 u"Summary 2: To-Do List"_s);
    }

    // A desktop that answers the binding without the keys it chose is asked for them.
    void keysNotToldWithTheBindingAreListed()
    {
        m_backend.quietBinds = true;
        const auto restore = qScopeGuard([this] { m_backend.quietBinds = false; });
        HotKeyTriggers::instance().set({});
        const int listings = m_backend.listings;
        PortalGlobalShortcuts shortcuts;
        QCoro::waitFor(shortcuts.registerHotKey(u"k"_s, HotKey{'9', ctrlSuperAlt()},
                                                {u"summary9"_s, u"Summary 9"_s}, [] {}));
        QVERIFY(QCoro::waitFor(shortcuts.settled()));
        QCOMPARE(m_backend.listings, listings + 1);
        QCOMPARE(HotKeyTriggers::instance().of(u"summary9"_s), u"Ctrl+Alt+Super+9"_s);
    }

    // The user closes the desktop's dialog: the round ends, and the next change asks again.
    void aDeclinedBindingIsAskedAgainOnTheNextChange()
    {
        PortalGlobalShortcuts shortcuts;
        m_backend.declineBinds = true;
        const auto restore = qScopeGuard([this] { m_backend.declineBinds = false; });
        QCoro::waitFor(shortcuts.registerHotKey(u"m"_s, HotKey{'8', ctrlSuperAlt()},
                                                {u"summary8"_s, u"Summary 8"_s}, [] {}));
        QVERIFY(!QCoro::waitFor(shortcuts.settled()));
        m_backend.declineBinds = false;
        const qsizetype binds = m_backend.binds.size();
        QCoro::waitFor(shortcuts.registerHotKey(u"n"_s, HotKey{'7', ctrlSuperAlt()},
                                                {u"summary7"_s, u"Summary 7"_s}, [] {}));
        QVERIFY(QCoro::waitFor(shortcuts.settled()));
        QCOMPARE(m_backend.binds.size(), binds + 1);
        QCOMPARE(idsOf(m_backend.binds.last().shortcuts), (QStringList{u"summary7"_s, u"summary8"_s}));
    }

    // The user gives a shortcut other keys in the desktop's settings.
    void keysChosenInTheDesktopAreFollowed()
    {
        PortalGlobalShortcuts shortcuts;
        QCoro::waitFor(
            shortcuts.registerHotKey(u"f"_s, HotKey{'r', ctrlSuperAlt()}, {u"record"_s, u"Record"_s}, [] {}));
        QVERIFY(QCoro::waitFor(shortcuts.settled()));
        QSignalSpy changed(&HotKeyTriggers::instance(), &HotKeyTriggers::changed);
        m_backend.changeTrigger(u"record"_s, u"F9"_s);
        QTRY_COMPARE(HotKeyTriggers::instance().of(u"record"_s), u"F9"_s);
        QVERIFY(changed.count() >= 1);
    }

    // The portal restarts (an update, a crash): the shortcuts are bound in a new session.
    void aRestartedPortalIsBoundAgain()
    {
        PortalGlobalShortcuts shortcuts;
        int pressed = 0;
        QCoro::waitFor(shortcuts.registerHotKey(u"h"_s, HotKey{'r', ctrlSuperAlt()},
                                                {u"record"_s, u"Record"_s}, [&] { ++pressed; }));
        QVERIFY(QCoro::waitFor(shortcuts.settled()));
        const qsizetype sessions = m_backend.sessions.size();
        const qsizetype binds = m_backend.binds.size();
        QVERIFY2(m_backend.startPortal(m_dir.filePath(u"portals"_s)), qPrintable(m_backend.portalOutput()));
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.binds.size() > binds, 30000);
        QVERIFY(m_backend.sessions.size() > sessions);
        m_backend.press(u"record"_s);
        QTRY_COMPARE(pressed, 1);
    }

    void closingEndsTheSession()
    {
        QString session;
        {
            PortalGlobalShortcuts shortcuts;
            QCoro::waitFor(shortcuts.registerHotKey(u"g"_s, HotKey{'r', ctrlSuperAlt()},
                                                    {u"record"_s, u"Record"_s}, [] {}));
            QVERIFY(QCoro::waitFor(shortcuts.settled()));
            session = m_backend.sessions.last();
        }
        QTRY_VERIFY(m_backend.closedSessions.contains(session));
    }

private:
    QTemporaryDir m_dir;
    TestShortcutsPortal m_backend;
};

// A portal without a shortcuts backend for the desktop: nothing to register with.
class NoShortcutsPortalTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unavailableAndRefused()
    {
        PortalGlobalShortcuts shortcuts(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"none"_s));
        QVERIFY(!QCoro::waitFor(shortcuts.isAvailable()));
        // Caught inside: waiting for a task that throws never returns.
        const HotKey key{'r', ctrlSuperAlt()};
        const HotKeyPurpose purpose{u"record"_s, {}};
        // Arguments named, not built in place: GCC 12 destroys a braced temporary of a
        // co_await twice.
        auto refused = [&]() -> QCoro::Task<bool> {
            try {
                co_await shortcuts.registerHotKey(u"x"_s, key, purpose, [] {});
            } catch (const HotKeyError &) {
                co_return true;
            }
            co_return false;
        };
        QVERIFY(QCoro::waitFor(refused()));
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int status = 0;
    {
        // First, while no portal has been started with a shortcuts backend.
        NoShortcutsPortalTest none;
        status |= QTest::qExec(&none, argc, argv);
    }
    PortalShortcutsTest test;
    status |= QTest::qExec(&test, argc, argv);
    return status;
}

#include "tst_portal_shortcuts.moc"
