// The interface language that the desktop's locale asks for: the first of its languages, most
// wanted first as QLocale::uiLanguages() lists them, that has a table; English when none has.

#include <QtTest>

#include "interface_language.h"

using namespace Qt::StringLiterals;
namespace InterfaceLanguage = voxaly::InterfaceLanguage;

class InterfaceLanguageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstWithTable_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("expected");
        // As Qt 6.4 lists them for LANG (and LANGUAGE) on Linux.
        QTest::newRow("LANG=de_DE.UTF-8") << QStringList{u"de-DE"_s, u"de-Latn-DE"_s, u"de"_s} << u"de"_s;
        QTest::newRow("another country of a language with a table")
            << QStringList{u"pt-PT"_s, u"pt-Latn-PT"_s} << u"pt"_s;
        QTest::newRow("LANGUAGE=fr:de")
            << QStringList{u"fr"_s, u"fr-Latn-FR"_s, u"fr-FR"_s, u"de"_s} << u"fr"_s;
        QTest::newRow("no table for the first: the next")
            << QStringList{u"zh-CN"_s, u"zh-Hans-CN"_s, u"ja-JP"_s} << u"ja"_s;
        QTest::newRow("no table for any: English") << QStringList{u"zh-CN"_s, u"zh"_s} << u"en"_s;
        QTest::newRow("LANG=C") << QStringList{u"C"_s} << u"en"_s;
        QTest::newRow("nothing") << QStringList{} << u"en"_s;
        QTest::newRow("British English") << QStringList{u"en-GB"_s, u"de-DE"_s} << u"en"_s;
        QTest::newRow("Gujarati") << QStringList{u"gu-IN"_s} << u"gu"_s;
    }

    void firstWithTable()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, expected);
        QCOMPARE(InterfaceLanguage::firstWithTable(uiLanguages), expected);
    }

    void everyTableHasAName()
    {
        QCOMPARE(InterfaceLanguage::codes().size(), 13);
        for (const QString &code : InterfaceLanguage::codes())
            QVERIFY2(InterfaceLanguage::ownName(code) != code, qPrintable(code));
    }
};

QTEST_GUILESS_MAIN(InterfaceLanguageTest)
#include "tst_interface_language.moc"
