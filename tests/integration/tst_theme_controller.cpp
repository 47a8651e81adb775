/*
 * Checks that stored preferences reach the theme controller: the mode name, whether the theme is
 * light, and the locale it leads to. Before a row runs, the controller registry is emptied and
 * both preference keys are removed, so no controller or value is carried over from the row before.
 * The test writes the row's values first and fetches the global controller afterwards, because the
 * values must be in the store before a load can begin.
 */
#include <QtTest>

#include <QCoroTask>

#include "controller/theme_controller.h"
#include "core/controller_registry.h"
#include "service/app_translation.h"
#include "service/preference_store.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

// Preferences come from the real SQLite store.
class ThemeControllerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ControllerRegistry::instance().clear();
        PreferenceStore::remove(u"themeMode"_s);
        PreferenceStore::remove(u"languageCode"_s);
    }

    void loadsStoredPreferences_data()
    {
        // An invalid QVariant in the two stored columns means that the key is not written at all.
        QTest::addColumn<QVariant>("storedMode");
        QTest::addColumn<QVariant>("storedLanguage");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("light");
        QTest::addColumn<QString>("locale");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << u"light"_s << true << u"en_US"_s;
        QTest::newRow("dark") << QVariant(u"dark"_s) << QVariant() << u"dark"_s << false << u"en_US"_s;
        QTest::newRow("light") << QVariant(u"light"_s) << QVariant(u"en"_s) << u"light"_s << true
                               << u"en_US"_s;
        QTest::newRow("unknown value: system mode, dark colours")
            << QVariant(u"sepia"_s) << QVariant() << u"system"_s << false << u"en_US"_s;
        // A stored "de" comes out as the locale "de", while a stored "en" comes out as "en_US".
        QTest::newRow("another language keeps its locale")
            << QVariant() << QVariant(u"de"_s) << u"light"_s << true << u"de"_s;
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
        // A missing language counts as English, so the "nothing stored" row expects true and the
        // "de" row false.
        QCOMPARE(theme->isEnglish(), !storedLanguage.isValid() || storedLanguage.toString() == u"en"_s);
    }
};

QTEST_MAIN(ThemeControllerTest)
#include "tst_theme_controller.moc"
