// A global shortcut's label and its stored JSON form.

#include <QTest>

#include "app_translation.h"
#include "platform_wording.h"
#include "shortcut_model.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

using Modifiers = QList<HotKeyModifier>;
Q_DECLARE_METATYPE(Modifiers)

class ShortcutModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void humanLabel_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<Modifiers>("modifiers");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("label");
        using M = HotKeyModifier;
        const auto row = [](const char *platform, const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", platform, name) << QString::fromLatin1(platform);
        };
        row("macos", "record default") << Modifiers{M::Meta, M::Alt} << int('r') << u"⌘ ⌥ R"_s;
        row("macos", "shown in list order") << Modifiers{M::Shift, M::Meta} << int('s') << u"⇧ ⌘ S"_s;
        row("macos", "caps lock is a space") << Modifiers{M::Control, M::CapsLock} << int('1') << u"^  1"_s;
        row("macos", "fn is a space") << Modifiers{M::Fn} << int('0') << u" 0"_s;
        row("macos", "digit slot") << Modifiers{M::Meta, M::Alt} << int('9') << u"⌘ ⌥ 9"_s;
        row("macos", "no modifiers") << Modifiers{} << int('r') << u"R"_s;
        row("macos", "no key") << Modifiers{M::Meta} << 0 << u"⌘ "_s;
        row("macos", "unprintable key") << Modifiers{M::Alt} << 0x1b << u"⌥ "_s;
        row("macos", "space has no label") << Modifiers{} << int(' ') << QString();
        row("macos", "beyond unicode") << Modifiers{} << 0x110000 << QString();
        row("linux", "record default") << Modifiers{M::Meta, M::Alt} << int('r') << u"Super+Alt+R"_s;
        row("linux", "shown in list order") << Modifiers{M::Shift, M::Meta} << int('s') << u"Shift+Super+S"_s;
        row("linux", "caps lock and control")
            << Modifiers{M::Control, M::CapsLock} << int('1') << u"Ctrl+Caps Lock+1"_s;
        row("linux", "fn") << Modifiers{M::Fn} << int('0') << u"Fn+0"_s;
        row("linux", "digit slot") << Modifiers{M::Meta, M::Alt} << int('9') << u"Super+Alt+9"_s;
        row("linux", "no modifiers") << Modifiers{} << int('r') << u"R"_s;
        row("linux", "no key") << Modifiers{M::Meta} << 0 << u"Super+"_s;
        row("linux", "unprintable key") << Modifiers{M::Alt} << 0x1b << u"Alt+"_s;
        row("linux", "space has no label") << Modifiers{} << int(' ') << QString();
    }

    void humanLabel()
    {
        QFETCH(QString, platform);
        QFETCH(Modifiers, modifiers);
        QFETCH(int, key);
        QFETCH(QString, label);
        ShortcutModel shortcut;
        shortcut.key = key;
        shortcut.modifiers = modifiers;
        QCOMPARE(shortcut.humanLabel(PlatformWording::forPlatform(platform)), label);
        if (platform == PlatformWording::currentPlatform())
            QCOMPARE(shortcut.humanLabel(), label);
    }

    // A language that names a key differently shows its own name; the macOS signs stay.
    void labelFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("label");
        QTest::newRow("German Linux") << u"de_DE"_s << u"linux"_s << u"Strg+Umschalt+Super+1"_s;
        QTest::newRow("French Linux") << u"fr_FR"_s << u"linux"_s << u"Ctrl+Maj+Super+1"_s;
        QTest::newRow("Japanese Linux") << u"ja_JP"_s << u"linux"_s << u"Ctrl+Shift+Super+1"_s;
        QTest::newRow("German macOS") << u"de_DE"_s << u"macos"_s << u"^ ⇧ ⌘ 1"_s;
        QTest::newRow("unknown language: English") << u"zh_CN"_s << u"linux"_s << u"Ctrl+Shift+Super+1"_s;
    }

    void labelFollowsTheLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, platform);
        QFETCH(QString, label);
        ShortcutModel shortcut;
        shortcut.key = '1';
        shortcut.modifiers = {HotKeyModifier::Control, HotKeyModifier::Shift, HotKeyModifier::Meta};
        AppTranslation::instance().setLocale(locale);
        const QString shown = shortcut.humanLabel(PlatformWording::forPlatform(platform));
        AppTranslation::instance().setLocale(u"en_US"_s);
        QCOMPARE(shown, label);
    }

    void jsonKeepsEveryMemberInOrder()
    {
        ShortcutModel slot;
        slot.id = u"summary3"_s;
        slot.action = u"To-Do List"_s;
        slot.key = '3';
        slot.modifiers = {HotKeyModifier::Meta, HotKeyModifier::Alt};
        slot.format = SecureModel::fromJson(Json{{"_id", "f-1"}, {"title", "To-Do List"}, {"emoji", "✅"}});
        slot.isSummarySlot = true;

        const Json json = slot.toJson();
        std::vector<std::string> keys;
        for (const auto &item : json.items())
            keys.push_back(item.key());
        QCOMPARE(keys,
                 (std::vector<std::string>{"id", "action", "key", "modifiers", "format", "isSummarySlot"}));
        QVERIFY(json["modifiers"] == Json::parse("[4, 0]"));
        QVERIFY(json["key"] == Json(51));

        const ShortcutModel back = ShortcutModel::fromJson(Json::parse(json.dump()));
        QCOMPARE(back.id, slot.id);
        QCOMPARE(back.action, slot.action);
        QCOMPARE(back.key, slot.key);
        QCOMPARE(back.modifiers, slot.modifiers);
        QVERIFY(back.format);
        QCOMPARE(back.format->idText(), u"f-1"_s);
        QCOMPARE(back.format->emojiText(), u"✅"_s);
        QVERIFY(back.isSummarySlot);
    }

    void absentFormatAndFlagReadAsNone()
    {
        const ShortcutModel record = ShortcutModel::fromJson(
            Json::parse(R"({"id":"record","action":"Record","key":114,"modifiers":[4,0]})"));
        QVERIFY(!record.format);
        QVERIFY(!record.isSummarySlot);
        const ShortcutModel nulls = ShortcutModel::fromJson(Json::parse(
            R"({"id":"stop","action":"","key":115,"modifiers":[],"format":null,"isSummarySlot":null})"));
        QVERIFY(!nulls.format);
        QVERIFY(!nulls.isSummarySlot);
        QVERIFY(record.toJson()["format"].is_null());
    }

    void wrongTypesAreRefused_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("not an object") << u"[1]"_s;
        QTest::newRow("id a number") << uR"({"id":1,"action":"","key":114,"modifiers":[]})"_s;
        QTest::newRow("action missing") << uR"({"id":"record","key":114,"modifiers":[]})"_s;
        QTest::newRow("key a text") << uR"({"id":"record","action":"","key":"r","modifiers":[]})"_s;
        QTest::newRow("modifiers an object") << uR"({"id":"record","action":"","key":114,"modifiers":{}})"_s;
        QTest::newRow("modifier a text") << uR"({"id":"record","action":"","key":114,"modifiers":["4"]})"_s;
        QTest::newRow("unknown modifier") << uR"({"id":"record","action":"","key":114,"modifiers":[9]})"_s;
        QTest::newRow("modifier beyond an int")
            << uR"({"id":"record","action":"","key":114,"modifiers":[4294967298]})"_s;
        QTest::newRow("key beyond any key") << uR"({"id":"record","action":"","key":1e300,"modifiers":[]})"_s;
        QTest::newRow("key beyond an int")
            << uR"({"id":"record","action":"","key":4294967410,"modifiers":[]})"_s;
        QTest::newRow("format a text") << uR"({"id":"s","action":"","key":48,"modifiers":[],"format":"x"})"_s;
        QTest::newRow("flag a number")
            << uR"({"id":"s","action":"","key":48,"modifiers":[],"isSummarySlot":1})"_s;
    }

    void wrongTypesAreRefused()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(RecordError, ShortcutModel::fromJson(Json::parse(json.toStdString())));
    }
};

QTEST_GUILESS_MAIN(ShortcutModelTest)
#include "tst_shortcut_model.moc"
