// The theme and the interface language: the stored choice from the real SQLite preference
// store, or else the desktop's colour scheme from a desktop portal on the test's own session
// bus (run inside scripts/with-testenv.sh), followed while the controller runs. The desktop's
// language is English here (LANG=C.UTF-8); tst_theme_desktop_language runs under German.

#include <QtTest>

#include <QCoroTask>

#include <memory>

#include "app_translation.h"
#include "controller_registry.h"
#include "desktop_locale.h"
#include "preference_store.h"
#include "test_desktop_portal.h"
#include "theme_controller.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {
// The values of the desktop portal's color-scheme setting. They are uint because the setting is an
// unsigned number on the bus. In the rows below 0 gives the same light colours as 2, so only 1 is
// dark.
constexpr uint kNoPreference = 0;
constexpr uint kPreferDark = 1;
constexpr uint kPreferLight = 2;
} // namespace

// The controller, the translations and the preference store are shared by the whole process, so
// each test starts from a cleared registry and removed preferences. Within a test the order
// counts: stored values and the portal are set up first, then startController() runs, and only
// then are the signal spies attached, so that they count changes and not the first load.
class ThemeControllerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDesktopPortal> m_portal;

    // Replacing m_portal destroys an earlier portal before start() runs. The result has to be
    // checked by the caller: without a portal the theme falls back to light, and a row that
    // expects light would pass for the wrong reason. Version 1 is used for a portal that knows
    // only the older Read call.
    bool startPortal(uint scheme, int version = 2)
    {
        m_portal = std::make_unique<TestDesktopPortal>(scheme, version);
        return m_portal->start();
    }

    // The pointer belongs to the registry's current controller. After ControllerRegistry::clear()
    // call this again and use the new pointer, as the restart tests do.
    static ThemeController *startController()
    {
        ThemeController *theme = ThemeController::global();
        QCoro::waitFor(theme->loadTheme());
        return theme;
    }

private Q_SLOTS:
    // A failure here keeps Qt Test from running the other tests. The translation tables have to be
    // loaded at this point because chosenLanguageAppliesAtOnce_data() already looks up expected
    // texts in them.
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
        QCoro::waitFor(AppTranslation::instance().loadJson());
    }

    void init()
    {
        // Runs before each data row, not just once per test. The preferences lie in a real store
        // and would otherwise carry over from one row to the next; the controller goes first, so
        // the next one starts without them.
        ControllerRegistry::instance().clear();
        PreferenceStore::remove(u"themeMode"_s);
        PreferenceStore::remove(u"languageCode"_s);
    }

    void cleanup()
    {
        // Also runs after a failed check has left the test early. The controller is dropped while
        // its portal still exists, and the reset leaves the bus without a portal for tests that
        // need none.
        ControllerRegistry::instance().clear();
        m_portal.reset();
    }

    void loadsStoredPreferences_data()
    {
        // The stored columns are QVariant so that a row can say "store nothing" with an invalid
        // value, which a plain QString could not tell apart from an empty text.
        QTest::addColumn<QVariant>("storedMode");
        QTest::addColumn<QVariant>("storedLanguage");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("light");
        QTest::addColumn<QString>("locale");
        QTest::newRow("nothing stored: the desktop's, light without a portal")
            << QVariant() << QVariant() << u"system"_s << true << u"en_US"_s;
        QTest::newRow("dark") << QVariant(u"dark"_s) << QVariant() << u"dark"_s << false << u"en_US"_s;
        QTest::newRow("light") << QVariant(u"light"_s) << QVariant(u"en"_s) << u"light"_s << true
                               << u"en_US"_s;
        // No portal runs here, so system mode alone would be light, as in the first row. An
        // unknown stored value differs from a missing one: the mode still reads "system", but the
        // colours are dark.
        QTest::newRow("unknown value: system mode, dark colours")
            << QVariant(u"sepia"_s) << QVariant() << u"system"_s << false << u"en_US"_s;
        // The locale stays the bare "de" as stored, while "en" and a missing value both give the
        // full "en_US".
        QTest::newRow("another language keeps its locale")
            << QVariant() << QVariant(u"de"_s) << u"system"_s << true << u"de"_s;
    }

    void loadsStoredPreferences()
    {
        QFETCH(QVariant, storedMode);
        QFETCH(QVariant, storedLanguage);
        QFETCH(QString, mode);
        QFETCH(bool, light);
        QFETCH(QString, locale);
        if (storedMode.isValid())
            PreferenceStore::setString(u"themeMode"_s, storedMode.toString());
        if (storedLanguage.isValid())
            PreferenceStore::setString(u"languageCode"_s, storedLanguage.toString());

        ThemeController *theme = ThemeController::global();
        // What start-up does right after the first use: the awaited loadTheme must not win
        // over the stored preference.
        QCoro::waitFor(theme->loadTheme());
        QCoro::waitFor(theme->loaded());
        QCOMPARE(theme->themeModeName(), mode);
        QCOMPARE(theme->isLightTheme(), light);
        QCOMPARE(AppTranslation::instance().locale(), locale);
        // With nothing stored the first half is true, since the desktop is English. With "de"
        // stored both halves are false, so isEnglish() has to be false too.
        QCOMPARE(theme->isEnglish(), !storedLanguage.isValid() || storedLanguage.toString() == u"en"_s);
    }

    // No portal on the bus is a desktop without a preference, not a fault: light, and quiet.
    void noPortalIsLightWithoutWarnings()
    {
        // The pattern matches any text, so one warning is enough to fail the test. It has to be
        // set before the controller starts, or warnings from the start would slip past.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        ThemeController *theme = startController();
        QCOMPARE(theme->themeModeName(), u"system"_s);
        QVERIFY(theme->isLightTheme());
    }

    // In each row the two schemes give opposite brightness. The test relies on this when it
    // expects exactly one flip after the first change.
    void followsTheDesktop_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<uint>("first");
        QTest::addColumn<bool>("firstLight");
        QTest::addColumn<uint>("then");
        QTest::addColumn<bool>("thenLight");
        QTest::newRow("dark, then light") << 2 << kPreferDark << false << kPreferLight << true;
        QTest::newRow("light, then dark") << 2 << kPreferLight << true << kPreferDark << false;
        QTest::newRow("no preference is light, then dark")
            << 2 << kNoPreference << true << kPreferDark << false;
        QTest::newRow("dark, then no preference") << 2 << kPreferDark << false << kNoPreference << true;
        QTest::newRow("portal with Read only: dark, then light")
            << 1 << kPreferDark << false << kPreferLight << true;
    }

    void followsTheDesktop()
    {
        QFETCH(int, version);
        QFETCH(uint, first);
        QFETCH(bool, firstLight);
        QFETCH(uint, then);
        QFETCH(bool, thenLight);
        QVERIFY(startPortal(first, version));
        ThemeController *theme = startController();
        QCOMPARE(theme->themeModeName(), u"system"_s);
        QCOMPARE(theme->isLightTheme(), firstLight);
        // Light is also the result without a portal, so the colours alone do not prove that the
        // portal was asked. The read counter does.
        QVERIFY(m_portal->reads > 0);

        QSignalSpy flips(theme, &ThemeController::isLightThemeChanged);
        QSignalSpy modes(theme, &ThemeController::themeModeChanged);
        m_portal->setColorScheme(then);
        // The change travels over the session bus, so the check is repeated while events are
        // handled rather than made once.
        QTRY_COMPARE(theme->isLightTheme(), thenLight);
        QCOMPARE(flips.size(), 1);
        // The same scheme told again, and other settings, change nothing: the bus keeps the
        // portal's order, so the one real change after them flips the colours once more only.
        m_portal->setColorScheme(then);
        m_portal->announceOther(u"org.freedesktop.appearance"_s, u"accent-color"_s, QVariant(1.0));
        // The key is the right one but the namespace is not, and the value is the opposite of the
        // current scheme. A controller that compared only the key would flip here.
        m_portal->announceOther(u"org.gnome.desktop.interface"_s, u"color-scheme"_s,
                                QVariant(thenLight ? kPreferDark : kPreferLight));
        m_portal->setColorScheme(then);
        m_portal->setColorScheme(thenLight ? kPreferDark : kPreferLight);
        // For "dark, then light" the colours now go from light to dark and the count from 1 to 2.
        // Had a repeated or foreign message been acted on, it would have arrived earlier and the
        // count would be higher. The mode stays "system" throughout, hence no mode signal.
        QTRY_COMPARE(theme->isLightTheme(), !thenLight);
        QCOMPARE(flips.size(), 2);
        QCOMPARE(modes.size(), 0);
    }

    // A desktop whose portal comes up after the application is read as it comes.
    void portalStartedLaterIsRead()
    {
        // The controller starts on a bus without a portal, so light is the fallback here and the
        // later dark can only come from the portal.
        ThemeController *theme = startController();
        QVERIFY(theme->isLightTheme());
        QVERIFY(startPortal(kPreferDark));
        QTRY_VERIFY(!theme->isLightTheme());
    }

    // In each row the choice is the opposite of what the desktop gives, so applying it has to
    // change the colours.
    void storedChoiceWinsOverTheDesktop_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<uint>("desktop");
        QTest::addColumn<bool>("light");
        QTest::newRow("light on a dark desktop") << u"light"_s << kPreferDark << true;
        QTest::newRow("dark on a light desktop") << u"dark"_s << kPreferLight << false;
        QTest::newRow("dark on a desktop without preference") << u"dark"_s << kNoPreference << false;
    }

    void storedChoiceWinsOverTheDesktop()
    {
        QFETCH(QString, choice);
        QFETCH(uint, desktop);
        QFETCH(bool, light);
        QVERIFY(startPortal(desktop));
        ThemeController *theme = startController();
        // No preference counts as light: for kNoPreference this is true, and only kPreferDark
        // makes it false.
        const bool desktopLight = desktop != kPreferDark;
        QCOMPARE(theme->isLightTheme(), desktopLight);

        // Chosen in the settings: applied at once and stored.
        theme->chooseThemeMode(choice);
        QCOMPARE(theme->themeModeName(), choice);
        QCOMPARE(theme->isLightTheme(), light);
        QCOMPARE(PreferenceStore::getString(u"themeMode"_s), std::optional<QString>(choice));

        // The desktop changing its mind does not override it, at this start or the next.
        m_portal->setColorScheme(light ? kPreferDark : kPreferLight);
        // Counted before the restart so that the check below can show that the new controller did
        // ask the portal and still kept the stored choice.
        const int readsBefore = m_portal->reads;
        ControllerRegistry::instance().clear();
        theme = startController();
        QVERIFY(m_portal->reads > readsBefore);
        QCOMPARE(theme->themeModeName(), choice);
        QCOMPARE(theme->isLightTheme(), light);

        // "System" removes the choice: the desktop's scheme, at once.
        QSignalSpy modes(theme, &ThemeController::themeModeChanged);
        theme->chooseThemeMode(u"system"_s);
        QCOMPARE(theme->themeModeName(), u"system"_s);
        // Checked without waiting: the controller already knows the desktop's scheme, so the
        // colours have to be right when chooseThemeMode() returns. For the choice "light" the
        // desktop is dark at this point.
        QCOMPARE(theme->isLightTheme(), !light);
        QCOMPARE(modes.size(), 1);
        QVERIFY(!PreferenceStore::contains(u"themeMode"_s));
        // The desktop is followed again once the choice is gone. In the "light" row it turns from
        // dark to light, and the colours have to go along.
        m_portal->setColorScheme(light ? kPreferLight : kPreferDark);
        QTRY_COMPARE(theme->isLightTheme(), light);
    }

    void choosingAgainChangesNothing()
    {
        ThemeController *theme = startController();
        // The first choices are made before the spies exist, so only the repeated ones are
        // counted.
        theme->chooseThemeMode(u"dark"_s);
        theme->chooseLanguage(u"fr"_s);
        QSignalSpy modes(theme, &ThemeController::themeModeChanged);
        QSignalSpy flips(theme, &ThemeController::isLightThemeChanged);
        QSignalSpy languages(theme, &ThemeController::languageCodeChanged);
        QSignalSpy texts(&AppTranslation::instance(), &AppTranslation::revisionChanged);
        theme->chooseThemeMode(u"dark"_s);
        theme->chooseLanguage(u"fr"_s);
        // Sizes are never negative, so a sum of 0 means that each of the four signals stayed
        // silent.
        QCOMPARE(modes.size() + flips.size() + languages.size() + texts.size(), 0);
    }

    void unknownChoicesAreRefused_data()
    {
        // A row fills just one of the two columns. The test takes an empty mode as the sign to try
        // the language instead.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("language");
        QTest::newRow("theme") << u"sepia"_s << QString();
        QTest::newRow("language without a table") << QString() << u"zh"_s;
    }

    void unknownChoicesAreRefused()
    {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        ThemeController *theme = startController();
        // Known choices that differ from the defaults, so that a refused value which reset
        // something would show up below.
        theme->chooseThemeMode(u"dark"_s);
        theme->chooseLanguage(u"de"_s);
        // Has to be announced before the call. The test also fails if no warning with this
        // beginning arrives, so the refusal must be reported and not only ignored.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Unknown "_s));
        if (!mode.isEmpty())
            theme->chooseThemeMode(mode);
        else
            theme->chooseLanguage(language);
        QCOMPARE(theme->themeModeName(), u"dark"_s);
        QCOMPARE(theme->languageCode(), u"de"_s);
        QCOMPARE(PreferenceStore::getString(u"themeMode"_s), std::optional<QString>(u"dark"_s));
        QCOMPARE(PreferenceStore::getString(u"languageCode"_s), std::optional<QString>(u"de"_s));
    }

    void chosenLanguageAppliesAtOnce_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("German") << u"de"_s << u"Abbrechen"_s;
        QTest::newRow("Japanese") << u"ja"_s
                                  << AppTranslation::instance().table(u"ja_JP"_s).value(u"cancel"_s);
        // The choice is the bare "pt" while the table is filed under "pt_BR", so this row checks
        // that a language code finds its regional table.
        QTest::newRow("Brazilian Portuguese by its language")
            << u"pt"_s << AppTranslation::instance().table(u"pt_BR"_s).value(u"cancel"_s);
    }

    void chosenLanguageAppliesAtOnce()
    {
        QFETCH(QString, code);
        QFETCH(QString, cancel);
        ThemeController *theme = startController();
        // languageChoice() tells what was chosen and is empty while the desktop decides;
        // languageCode() tells the language in use. After "System" below they are "" and "en".
        QCOMPARE(theme->languageChoice(), QString());
        QCOMPARE(AppTranslation::instance().tr(u"cancel"_s), u"Cancel"_s);

        QSignalSpy texts(&AppTranslation::instance(), &AppTranslation::revisionChanged);
        theme->chooseLanguage(code);
        QCOMPARE(theme->languageCode(), code);
        QCOMPARE(theme->languageChoice(), code);
        QVERIFY(!theme->isEnglish());
        QVERIFY(!texts.isEmpty());
        // A key missing from the table gives an empty text in the data row. This stops such a row
        // before it is compared.
        QVERIFY(!cancel.isEmpty());
        QCOMPARE(AppTranslation::instance().tr(u"cancel"_s), cancel);
        QCOMPARE(PreferenceStore::getString(u"languageCode"_s), std::optional<QString>(code));

        // Kept for the next start.
        ControllerRegistry::instance().clear();
        // The translations are not part of the registry and keep their locale when it is cleared.
        // Setting English first makes sure that the text below comes from the new controller
        // reading the stored code.
        AppTranslation::instance().setLocale(u"en_US"_s);
        theme = startController();
        QCOMPARE(theme->languageCode(), code);
        QCOMPARE(AppTranslation::instance().tr(u"cancel"_s), cancel);

        // "System": the desktop's language (English here), the stored choice gone.
        theme->chooseLanguage(QString());
        QCOMPARE(theme->languageCode(), u"en"_s);
        QCOMPARE(theme->languageChoice(), QString());
        QVERIFY(theme->isEnglish());
        QCOMPARE(AppTranslation::instance().tr(u"cancel"_s), u"Cancel"_s);
        QVERIFY(!PreferenceStore::contains(u"languageCode"_s));
    }

    // Every table can be chosen, each listed in its own language.
    void languagesAreListedInTheirOwnNames()
    {
        const QVariantList languages = ThemeController::languages();
        // Compared first because the loop uses positions of the one list to index the other; with
        // equal sizes at() stays in range.
        QCOMPARE(languages.size(), AppTranslation::localeNames().size());
        QStringList names;
        for (const QVariant &language : languages) {
            const QVariantMap entry = language.toMap();
            const QString code = entry.value(u"code"_s).toString();
            // names grows by one per round, so its size is the index of the current entry. The
            // added underscore makes "de" match "de_DE" but not a longer code that merely begins
            // with the same letters.
            QVERIFY2(AppTranslation::localeNames().at(names.size()).startsWith(code + u'_'),
                     qPrintable(code));
            names << entry.value(u"name"_s).toString();
        }
        // The order is compared as well, so a new table needs its name here at the same position
        // as in localeNames().
        QCOMPARE(names, (QStringList{u"English"_s, u"Español"_s, u"हिन्दी"_s, u"ગુજરાતી"_s, u"Português"_s,
                                     u"Français"_s, u"Русский"_s, u"日本語"_s, u"Deutsch"_s, u"Italiano"_s,
                                     u"Nederlands"_s, u"Svenska"_s, u"Polski"_s}));
    }
};

int main(int argc, char **argv)
{
    // The test has its own main() because the language has to be set before the application object
    // exists.
    voxaly::test::setDesktopLanguage("C.UTF-8");
    QApplication app(argc, argv);
    ThemeControllerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_theme_controller.moc"
