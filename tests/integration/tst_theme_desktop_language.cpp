// The interface language on a German desktop (LANG=de_DE.UTF-8, set before the application
// starts): German texts without a stored choice, a stored choice over the desktop's, and
// "System" back to German. Preferences come from the real SQLite store.

#include <QtTest>

#include <QCoroTask>

#include "app_translation.h"
#include "controller_registry.h"
#include "desktop_locale.h"
#include "preference_store.h"
#include "theme_controller.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

// Both the language in use and the stored choice are checked, since German can come from the
// desktop without anything being stored. The registry is cleared around each test, so
// startController() begins with a new controller.
class ThemeDesktopLanguageTest : public QObject
{
    Q_OBJECT

    static ThemeController *startController()
    {
        ThemeController *theme = ThemeController::global();
        QCoro::waitFor(theme->loadTheme());
        return theme;
    }

    static QString text(const QString &key) { return AppTranslation::instance().tr(key); }

private Q_SLOTS:
    // Loaded before any data function runs, as storedChoiceWins_data() reads the French table.
    void initTestCase() { QCoro::waitFor(AppTranslation::instance().loadJson()); }

    void init()
    {
        // The stored language would survive into the next row, so it is removed along with the old
        // controller.
        ControllerRegistry::instance().clear();
        PreferenceStore::remove(u"languageCode"_s);
    }

    void cleanup() { ControllerRegistry::instance().clear(); }

    void nothingStoredIsTheDesktopsLanguage()
    {
        ThemeController *theme = startController();
        QCOMPARE(theme->languageCode(), u"de"_s);
        QCOMPARE(theme->languageChoice(), QString());
        QVERIFY(!theme->isEnglish());
        QCOMPARE(text(u"Settings"_s), u"Einstellungen"_s);
        QCOMPARE(text(u"cancel"_s), u"Abbrechen"_s);
        // Following the desktop must not write its language down, or a later change of the
        // desktop's language would be hidden by a stored "de".
        QVERIFY(!PreferenceStore::contains(u"languageCode"_s));
    }

    void storedChoiceWins_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("settings");
        // English has to be a real choice here and not a fallback: stored "en" gives "Settings"
        // although the desktop is German.
        QTest::newRow("English") << u"en"_s << u"Settings"_s;
        QTest::newRow("French") << u"fr"_s
                                << AppTranslation::instance().table(u"fr_FR"_s).value(u"Settings"_s);
    }

    void storedChoiceWins()
    {
        QFETCH(QString, stored);
        QFETCH(QString, settings);
        PreferenceStore::setString(u"languageCode"_s, stored);
        ThemeController *theme = startController();
        QCOMPARE(theme->languageCode(), stored);
        QCOMPARE(theme->languageChoice(), stored);
        QVERIFY(!settings.isEmpty());
        QCOMPARE(text(u"Settings"_s), settings);

        // An empty code means "System": the stored key is removed and German returns without a
        // restart.
        theme->chooseLanguage(QString());
        QCOMPARE(theme->languageCode(), u"de"_s);
        QCOMPARE(text(u"Settings"_s), u"Einstellungen"_s);
        QVERIFY(!PreferenceStore::contains(u"languageCode"_s));
    }
};

int main(int argc, char **argv)
{
    // Set before the application object is created, so that the whole run sees a German desktop.
    voxaly::test::setDesktopLanguage("de_DE.UTF-8");
    QApplication app(argc, argv);
    ThemeDesktopLanguageTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_theme_desktop_language.moc"
