// The host program on a German desktop whose portal changes its colour scheme: with nothing
// chosen the window shows the German texts, and it turns dark, then light again, as the desktop
// does, without a restart. The desktop's portal is a test-owned one on the test's session bus.
//
// Run inside scripts/with-testenv.sh (X server, D-Bus session, keyring, PulseAudio).

#include <QTest>

#include <memory>

#include "desktop_locale.h"
#include "host_under_test.h"
#include "recording_notification_server.h"
#include "system_steps.h"
#include "system_walk.h"
#include "test_desktop_portal.h"
#include "test_devserver.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::SystemWalk;
using voxaly::test::waitUntil;
using voxaly::test::X11Driver;

namespace {
constexpr uint kPreferDark = 1;
constexpr uint kPreferLight = 2;
const QColor kLightPage(0xFF, 0xFF, 0xFF);
const QColor kDarkPage(0x24, 0x21, 0x1F);

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}
} // namespace

class FollowDesktopTest : public QObject
{
    Q_OBJECT

    // The page's colour at the left edge of the window's middle, beside the settings list.
    QColor pageColour() const
    {
        const std::optional<X11Driver::WindowId> window = m_walk.host.window();
        if (!window)
            return {};
        const QImage image = X11Driver::grab(*window);
        return image.isNull() ? QColor() : image.pixelColor(12, image.height() / 2);
    }

    bool pageBecomes(const QColor &colour)
    {
        return waitUntil([&] { return near(pageColour(), colour); }, HostUnderTest::StepTimeout);
    }

    SystemWalk m_walk;
    TestDesktopPortal m_portal{kPreferLight};

private Q_SLOTS:
    void initTestCase()
    {
        if (const char *why = SystemWalk::absentDesktop())
            QSKIP(why);
        const QString missing = m_walk.prepare({u"xdotool"_s});
        QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
        QVERIFY(m_portal.start());
        QVERIFY(!m_walk.devserver.storeSignedInUser(u"Greta Grau"_s, u"greta@example.test"_s).isEmpty());

        QProcessEnvironment env = HostUnderTest::environment(m_walk.devserver.origin());
        voxaly::test::setDesktopLanguage(env, u"de_DE.UTF-8"_s);
        QVERIFY2(m_walk.startAtNotes(env), qPrintable(m_walk.describe()));
    }

    void cleanupTestCase() { m_walk.host.stop(); }

    void germanDesktopShowsGermanTexts()
    {
        QVERIFY2(m_walk.host.press(u"Settings"_s), qPrintable(m_walk.host.describe()));
        QVERIFY2(m_walk.host.waitForNode(u"Einstellungen"_s).has_value(), qPrintable(m_walk.host.describe()));
        QVERIFY2(m_walk.host.waitForNode(u"Profileinstellungen"_s).has_value(),
                 qPrintable(m_walk.host.describe()));
        QVERIFY2(m_walk.host.waitForNode(u"Design: System"_s).has_value(),
                 qPrintable(m_walk.host.describe()));
        QVERIFY2(m_walk.host.waitForNode(u"Sprache: System"_s).has_value(),
                 qPrintable(m_walk.host.describe()));
        QVERIFY(pageBecomes(kLightPage));
        voxaly::test::shot(u"follow_desktop_german_light"_s);
    }

    void desktopSchemeTurnsTheWindowDarkAndBack()
    {
        m_portal.setColorScheme(kPreferDark);
        QVERIFY2(pageBecomes(kDarkPage), qPrintable(pageColour().name()));
        voxaly::test::shot(u"follow_desktop_german_dark"_s);
        QVERIFY(m_walk.host.findNode(u"Einstellungen"_s).has_value());

        m_portal.setColorScheme(kPreferLight);
        QVERIFY2(pageBecomes(kLightPage), qPrintable(pageColour().name()));
        QVERIFY(m_walk.host.isRunning());
    }
};

QTEST_MAIN(FollowDesktopTest)
#include "tst_follow_desktop.moc"
