// The theme and language rows of the settings screen, driven as a user would: each offers
// "System" and its choices, a click applies at once (colours, texts) and is stored, and with
// "System" the screen follows the desktop portal's colour scheme as it changes. The portal is
// a test-owned one on the test's own session bus (run inside scripts/with-testenv.sh); the
// desktop's language is English here. With VOXALY_SCREENSHOT_DIR set it saves what it drew.

#include <QCoroTask>
#include <QDBusConnection>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

#include "app_colors.h"
#include "app_translation.h"
#include "desktop_locale.h"
#include "preference_store.h"
#include "screen_view.h"
#include "test_desktop_portal.h"
#include "theme_controller.h"

using namespace Qt::StringLiterals;
using namespace voxaly;
using voxaly::test::findShown;

namespace {
constexpr uint kPreferDark = 1;
constexpr uint kPreferLight = 2;
} // namespace

class SettingAppearanceTest : public QObject
{
    Q_OBJECT

    static ThemeController *theme() { return ThemeController::global(); }

    QQuickItem *combo(const QString &label, const QString &shown) const
    {
        return findShown(m_view->contentItem(), label + u": "_s + shown, QAccessible::ComboBox);
    }

    // The entry of @p box's open list that reads @p name.
    static QQuickItem *entry(QQuickItem *box, const QString &name)
    {
        auto *popup = box->property("popup").value<QObject *>();
        return findShown(popup->property("contentItem").value<QQuickItem *>(), name);
    }

    bool pick(QQuickItem *box, const QString &name)
    {
        auto *popup = box->property("popup").value<QObject *>();
        if (!voxaly::test::clickWhereDrawn(m_view.get(), box) ||
            !QTest::qWaitFor([&] { return popup->property("opened").toBool(); }))
            return false;
        // The list makes entries only where it is scrolled to: it is brought to the entry first.
        int index = -1;
        QMetaObject::invokeMethod(box, "find", Q_RETURN_ARG(int, index), Q_ARG(QString, name));
        if (index < 0)
            return false;
        constexpr int contain = 4; // ListView.Contain
        QMetaObject::invokeMethod(popup->property("contentItem").value<QQuickItem *>(), "positionViewAtIndex",
                                  Q_ARG(int, index), Q_ARG(int, contain));
        if (!QTest::qWaitFor([&] { return entry(box, name); }) ||
            !voxaly::test::clickWhereDrawn(m_view.get(), entry(box, name)))
            return false;
        return QTest::qWaitFor([&] { return !popup->property("visible").toBool(); });
    }

    // What the screen draws its texts in: the label of the theme row, in the current language.
    QColor labelColour() const
    {
        QQuickItem *label = findShown(m_view->contentItem(), AppTranslation::instance().tr(u"theme"_s),
                                      QAccessible::StaticText);
        return label ? label->property("color").value<QColor>() : QColor();
    }

    static QColor textColour(bool light) { return AppColors::of(AppColors::Role::Text, light); }

    std::unique_ptr<TestDesktopPortal> m_portal;
    std::unique_ptr<QQuickView> m_view;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
        m_portal = std::make_unique<TestDesktopPortal>(kPreferLight);
        QVERIFY(m_portal->start());
        QCoro::waitFor(AppTranslation::instance().loadJson());
        voxaly::test::prepareScreens();
    }

    void init()
    {
        // Each test starts from no stored choice on a light desktop.
        theme()->chooseThemeMode(u"system"_s);
        theme()->chooseLanguage(QString());
        m_portal->setColorScheme(kPreferLight);
        QTRY_VERIFY(theme()->isLightTheme());
        m_view = voxaly::test::showScreen(u"Shell/SettingScreen.qml"_s, true);
        QVERIFY(m_view);
        // The page under the screen, as the root view draws it in the theme's colour.
        connect(theme(), &ThemeController::isLightThemeChanged, m_view.get(), [view = m_view.get()] {
            view->setColor(AppColors::of(AppColors::Role::PageBackground, theme()->isLightTheme()));
        });
    }

    void cleanup() { m_view.reset(); }

    void themeChoiceAppliesAtOnce_data()
    {
        QTest::addColumn<uint>("desktop");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("light");
        QTest::newRow("dark on a light desktop")
            << kPreferLight << QString() << u"Dark"_s << u"dark"_s << false;
        QTest::newRow("light on a dark desktop")
            << kPreferDark << QString() << u"Light"_s << u"light"_s << true;
        QTest::newRow("back to the desktop's from dark")
            << kPreferLight << u"dark"_s << u"System"_s << QString() << true;
    }

    void themeChoiceAppliesAtOnce()
    {
        QFETCH(uint, desktop);
        QFETCH(QString, before);
        QFETCH(QString, option);
        QFETCH(QString, stored);
        QFETCH(bool, light);
        m_portal->setColorScheme(desktop);
        if (!before.isEmpty())
            theme()->chooseThemeMode(before);
        QTRY_COMPARE(labelColour(), textColour(theme()->isLightTheme()));
        const QString shownBefore = before == u"dark"_s ? u"Dark"_s : u"System"_s;
        QQuickItem *box = combo(u"Theme"_s, shownBefore);
        QVERIFY2(box, qPrintable(shownBefore));

        QVERIFY(pick(box, option));
        QCOMPARE(theme()->isLightTheme(), light);
        QCOMPARE(labelColour(), textColour(light));
        QCOMPARE(combo(u"Theme"_s, option), box);
        QCOMPARE(PreferenceStore::getString(u"themeMode"_s),
                 stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
        voxaly::test::screenshot(m_view.get(), u"settings_theme_"_s + option.toLower());
    }

    void followsTheDesktopLive()
    {
        QQuickItem *box = combo(u"Theme"_s, u"System"_s);
        QVERIFY(box);
        QCOMPARE(labelColour(), textColour(true));
        m_portal->setColorScheme(kPreferDark);
        QTRY_COMPARE(labelColour(), textColour(false));
        QCOMPARE(combo(u"Theme"_s, u"System"_s), box);
        voxaly::test::screenshot(m_view.get(), u"settings_desktop_dark"_s);
        // The open list is drawn in the dark colours too.
        QQuickItem *languages = combo(u"Language"_s, u"System"_s);
        QVERIFY(voxaly::test::clickWhereDrawn(m_view.get(), languages));
        QTRY_VERIFY(entry(languages, u"Deutsch"_s));
        voxaly::test::screenshot(m_view.get(), u"settings_desktop_dark_languages"_s);
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!languages->property("popup").value<QObject *>()->property("visible").toBool());
        m_portal->setColorScheme(kPreferLight);
        QTRY_COMPARE(labelColour(), textColour(true));
    }

    void languageChoiceAppliesAtOnce()
    {
        QQuickItem *box = combo(u"Language"_s, u"System"_s);
        QVERIFY(box);
        QVERIFY(voxaly::test::clickWhereDrawn(m_view.get(), box));
        // Every table is offered in its own name.
        for (const QString &name : {u"English"_s, u"Deutsch"_s, u"日本語"_s, u"Français"_s})
            QTRY_VERIFY2(entry(box, name), qPrintable(name));
        voxaly::test::screenshot(m_view.get(), u"settings_language_list"_s);
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!box->property("popup").value<QObject *>()->property("visible").toBool());

        QVERIFY(pick(box, u"Deutsch"_s));
        QTRY_VERIFY(findShown(m_view->contentItem(), u"Einstellungen"_s));
        QCOMPARE(combo(u"Sprache"_s, u"Deutsch"_s), box);
        QVERIFY(combo(u"Design"_s, u"System"_s));
        QVERIFY(findShown(m_view->contentItem(), u"Mikrofon"_s));
        QCOMPARE(PreferenceStore::getString(u"languageCode"_s), std::optional<QString>(u"de"_s));
        voxaly::test::screenshot(m_view.get(), u"settings_german"_s);

        QVERIFY(pick(box, u"System"_s));
        QTRY_VERIFY(findShown(m_view->contentItem(), u"Settings"_s));
        QCOMPARE(combo(u"Language"_s, u"System"_s), box);
        QVERIFY(!PreferenceStore::contains(u"languageCode"_s));
    }
};

int main(int argc, char **argv)
{
    voxaly::test::setDesktopLanguage("C.UTF-8");
    QApplication app(argc, argv);
    SettingAppearanceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_setting_appearance.moc"
