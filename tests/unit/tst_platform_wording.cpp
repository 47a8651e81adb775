// The desktop's own words: Linux texts never name macOS keys or places, in any language, and
// the macOS texts stay as they are.

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

#include "app_translation.h"
#include "default_shortcuts.h"
#include "platform_wording.h"
#include "shortcut_model.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {
const QList<HotKeyModifier> kLinuxModifiers = DefaultShortcuts::modifiers(u"linux"_s);
const QList<HotKeyModifier> kMacModifiers = DefaultShortcuts::modifiers(u"macos"_s);

// Whole words only: "Option" and "Opt" are macOS key names, "Optional" is not.
const QRegularExpression
    kMacWords(u"(?<!\\w)(Cmd|Opt|Option|Command)(?!\\w)|⌘|⌥|System Preferences|System Settings|menu bar"_s,
              QRegularExpression::UseUnicodePropertiesOption);

QStringList languageTable(const QString &language)
{
    QFile file(u":/assets/lang/"_s + language + u".json"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        texts << it.value().toString();
    return texts;
}

// Quoted texts of the QML screens: what they show whatever the language.
QStringList qmlTexts()
{
    static const QRegularExpression quoted(u"\"((?:[^\"\\\\]|\\\\.)*)\""_s);
    QStringList texts;
    QDirIterator files(QStringLiteral(VOXALY_SOURCE_DIR "/app"), {u"*.qml"_s}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (auto match = quoted.globalMatch(source); match.hasNext();)
            texts << match.next().captured(1);
    }
    return texts;
}

// What the program makes on Linux from the table in @p language: shortcut labels, the key
// combinations of the recording notifications, and the dialog and notice texts.
QStringList madeTexts(const QString &language)
{
    const PlatformWording &linuxTable = PlatformWording::forPlatform(u"linux"_s);
    AppTranslation::instance().setLocale(language);
    QStringList texts;
    for (const char key : QByteArrayLiteral("rs0123456789")) {
        ShortcutModel shortcut;
        shortcut.key = key;
        shortcut.modifiers = kLinuxModifiers;
        texts << shortcut.humanLabel(linuxTable);
    }
    for (const QString &key : {u"R"_s, u"S"_s}) {
        texts << linuxTable.keyCombination(kLinuxModifiers, key, PlatformWording::Form::Word)
              << linuxTable.keyCombination(kLinuxModifiers, key, PlatformWording::Form::Sign);
    }
    for (const QString &key : {u"microphone_permission_message"_s, u"notification_permission_message"_s,
                               u"microphone_settings_missing"_s, u"notification_settings_missing"_s,
                               u"settings_missing_title"_s, u"copy_keys"_s, u"tray_place"_s})
        texts << linuxTable.text(key);
    AppTranslation::instance().setLocale(u"en_US"_s);
    return texts;
}
} // namespace

class PlatformWordingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tablesHoldTheSameKeysInEveryLanguage()
    {
        QCOMPARE(PlatformWording::languages().size(), 13);
        QStringList english = PlatformWording::forPlatform(u"linux"_s).keys(u"en"_s);
        english.sort();
        QVERIFY(english.contains(u"microphone_permission_message"_s));
        for (const QString &platform : PlatformWording::platforms()) {
            for (const QString &language : PlatformWording::languages()) {
                QStringList keys = PlatformWording::forPlatform(platform).keys(language);
                keys.sort();
                QVERIFY2(keys == english, qPrintable(platform + u' ' + language));
                for (const QString &key : keys)
                    QVERIFY2(!PlatformWording::forPlatform(platform).text(key, language).isEmpty(),
                             qPrintable(platform + u' ' + language + u' ' + key));
            }
        }
    }

    void linuxTextsNameNoMacKeysOrPlaces_data()
    {
        QTest::addColumn<QStringList>("texts");
        const PlatformWording &linuxTable = PlatformWording::forPlatform(u"linux"_s);
        for (const QString &language : PlatformWording::languages()) {
            QStringList table;
            for (const QString &key : linuxTable.keys(language))
                table << linuxTable.text(key, language);
            QTest::addRow("%s: wording table", qPrintable(language)) << table;
            const QStringList interfaceTexts = languageTable(language);
            QTest::addRow("%s: interface texts", qPrintable(language)) << interfaceTexts;
            QTest::addRow("%s: made by the program", qPrintable(language)) << madeTexts(language);
        }
        QTest::newRow("screens") << qmlTexts();
    }

    void linuxTextsNameNoMacKeysOrPlaces()
    {
        QFETCH(QStringList, texts);
        QVERIFY(!texts.isEmpty());
        for (const QString &text : texts)
            QVERIFY2(!kMacWords.match(text).hasMatch(), qPrintable(text));
    }

    // The checker itself: it must tell a key name from an ordinary word.
    void macWordsAreFoundAsWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::newRow("Option key") << u"Press Option+R"_s << true;
        QTest::newRow("Option in German") << u"Drücke die Option-Taste"_s << true;
        QTest::newRow("Opt") << u"Cmd + Opt + S"_s << true;
        QTest::newRow("sign") << u"⌥ R"_s << true;
        QTest::newRow("Optional") << u"Optional notes"_s << false;
        QTest::newRow("optimal") << u"die App optimal nutzt"_s << false;
        QTest::newRow("Options lower case") << u"options"_s << false;
    }

    void macWordsAreFoundAsWords()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        QCOMPARE(kMacWords.match(text).hasMatch(), found);
    }

    void macTextsStayAsTheyAre_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("expected");
        const PlatformWording &mac = PlatformWording::forPlatform(u"macos"_s);
        const auto text = [&mac](const QString &key) { return mac.text(key, u"en"_s); };
        QTest::newRow("stop words") << u"To Stop Press - "_s + mac.keyCombination(kMacModifiers, u"S"_s,
                                                                                  PlatformWording::Form::Word)
                                    << u"To Stop Press - Cmd + Opt + S"_s;
        QTest::newRow("resume words")
            << u"To Resume Press - "_s +
                   mac.keyCombination(kMacModifiers, u"R"_s, PlatformWording::Form::Word)
            << u"To Resume Press - Cmd + Opt + R"_s;
        QTest::newRow("start signs") << u"Press "_s +
                                            mac.keyCombination(kMacModifiers, u"R"_s,
                                                               PlatformWording::Form::Sign) +
                                            u" to Start Recording"_s
                                     << u"Press ⌘ + ⌥ + R to Start Recording"_s;
        QTest::newRow("microphone dialog")
            << text(u"microphone_permission_message"_s)
            << u"Please enable microphone access in System Preferences → Privacy & Security → Microphone to use voice features."_s;
        QTest::newRow("notification dialog")
            << text(u"notification_permission_message"_s)
            << u"To receive important alerts, please enable notifications in System Settings → Notifications → Voxaly Desktop Companion."_s;
        QTest::newRow("copy keys") << text(u"copy_keys"_s) << u"Command+C"_s;
        QTest::newRow("tray place") << text(u"tray_place"_s) << u"menu bar"_s;
    }

    void macTextsStayAsTheyAre()
    {
        QFETCH(QString, made);
        QFETCH(QString, expected);
        QCOMPARE(made, expected);
    }

    void lookupFallsBack_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own language") << u"de"_s << u"copy_keys"_s << u"Strg+C"_s;
        QTest::newRow("unknown language: English") << u"zh"_s << u"copy_keys"_s << u"Ctrl+C"_s;
        QTest::newRow("unknown key: the key") << u"de"_s << u"no_such_key"_s << u"no_such_key"_s;
    }

    void lookupFallsBack()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(PlatformWording::forPlatform(u"linux"_s).text(key, language), expected);
    }

    void runningDesktopHasItsTable()
    {
        QCOMPARE(&PlatformWording::instance(),
                 &PlatformWording::forPlatform(PlatformWording::currentPlatform()));
#ifndef Q_OS_MACOS
        QCOMPARE(PlatformWording::currentPlatform(), u"linux"_s);
#endif
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PlatformWording::forPlatform(u"windows"_s));
    }
};

QTEST_GUILESS_MAIN(PlatformWordingTest)
#include "tst_platform_wording.moc"
