#include <QtTest>

#include <QCoroTask>

#include "app_translation.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

class AppTranslationTest : public QObject
{
    Q_OBJECT

    static QCoro::Task<bool> loadFails(QString folder)
    {
        try {
            co_await AppTranslation::instance().loadJsonFrom(folder);
        } catch (const std::runtime_error &) {
            co_return true;
        }
        co_return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoro::waitFor(AppTranslation::instance().loadJsonFrom(QStringLiteral(VOXALY_TEST_DATA "/lang")));
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own table") << u"de_DE"_s << u"greeting"_s << u"Hallo"_s;
        QTest::newRow("language alone finds its table") << u"de"_s << u"greeting"_s << u"Hallo"_s;
        QTest::newRow("other country, same language") << u"pt_PT"_s << u"greeting"_s << u"Olá"_s;
        QTest::newRow("missing in the language: English")
            << u"de_DE"_s << u"only_english"_s << u"English only"_s;
        QTest::newRow("unsupported language: English") << u"zh_CN"_s << u"cancel"_s << u"Cancel"_s;
        QTest::newRow("missing everywhere: the key") << u"de_DE"_s << u"no_such_key"_s << u"no_such_key"_s;
        QTest::newRow("English locale") << u"en_US"_s << u"greeting"_s << u"Hello"_s;
    }

    void lookup()
    {
        QFETCH(QString, locale);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        AppTranslation::instance().setLocale(locale);
        QCOMPARE(AppTranslation::instance().tr(key), expected);
    }

    void malformedTableFails_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("a table that is not an object") << QStringLiteral(VOXALY_TEST_DATA "/lang_broken");
        QTest::newRow("missing tables") << QStringLiteral(VOXALY_TEST_DATA "/no_such_folder");
    }

    void malformedTableFails()
    {
        QFETCH(QString, folder);
        QVERIFY(QCoro::waitFor(loadFails(folder)));
    }

    // The packaged tables: every key of the English table is translated in all the others.
    void packagedTablesAreComplete()
    {
        auto &translation = AppTranslation::instance();
        QCoro::waitFor(translation.loadJson());
        const auto &english = translation.table(u"en_US"_s);
        QVERIFY(english.size() > 20);
        for (const QString &locale : AppTranslation::localeNames()) {
            const auto &table = translation.table(locale);
            int same = 0;
            for (auto it = english.cbegin(); it != english.cend(); ++it) {
                QVERIFY2(table.contains(it.key()), qPrintable(locale + u": missing "_s + it.key()));
                QVERIFY2(!table.value(it.key()).trimmed().isEmpty(),
                         qPrintable(locale + u": empty "_s + it.key()));
                if (table.value(it.key()) == it.value())
                    ++same;
            }
            if (locale != u"en_US"_s)
                QVERIFY2(same < english.size() / 4, qPrintable(locale + u" looks untranslated"_s));
        }
    }
};

QTEST_GUILESS_MAIN(AppTranslationTest)
#include "tst_app_translation.moc"
