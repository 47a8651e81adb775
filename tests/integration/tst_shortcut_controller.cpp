// The global shortcuts of the signed-in user: stored per user in the real preference store,
// registered on the test desktop's X server and pressed there with xdotool; notifications go to
// the test's own server (run inside scripts/with-testenv.sh).

#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "app_settings.h"
#include "controller_registry.h"
#include "hot_key_facility.h"
#include "network_http.h"
#include "platform_wording.h"
#include "preference_store.h"
#include "preferences_util.h"
#include "recorder_controller.h"
#include "recording_notification_server.h"
#include "shortcut_controller.h"
#include "test_devserver.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {
const QString kTextPath = u"/v1/transcript/extension/format"_s;

SecureModel format(const char *id, const char *title)
{
    Json json{{"_id", id}, {"emoji", "📝"}};
    if (title)
        json["title"] = title;
    return SecureModel::fromJson(json);
}

// The member of @p userId in the stored object, parsed; null when absent.
Json storedBindings(const QString &userId)
{
    const std::optional<QString> stored = PreferenceStore::getString(ShortcutController::kStoreKey);
    if (!stored)
        return nullptr;
    const Json object = Json::parse(stored->toStdString(), nullptr, false);
    if (!object.is_object() || !object.contains(userId.toStdString()))
        return nullptr;
    return Json::parse(object[userId.toStdString()].get<std::string>(), nullptr, false);
}

void press(const QString &keys)
{
    QCOMPARE(QProcess::execute(u"xdotool"_s, {u"key"_s, keys}), 0);
}
} // namespace

class ShortcutControllerTest : public QObject
{
    Q_OBJECT

    ShortcutController *controller() { return ShortcutController::global(); }

    // Signs @p userId in (or out when empty) and waits for the bindings to be loaded.
    void useUser(const QString &userId, bool withToken = true)
    {
        if (userId.isEmpty())
            QCoro::waitFor(PreferencesUtil::removeUserId());
        else
            QCoro::waitFor(PreferencesUtil::saveUserId(userId));
        if (withToken)
            QVERIFY(QCoro::waitFor(PreferencesUtil::storeUserToken(m_token)));
        else
            QCoro::waitFor(PreferencesUtil::remove());
        // A newer load supersedes the one the id change started on its own.
        QCoro::waitFor(controller()->initUserShortcuts());
    }

    QStringList notified() const
    {
        QStringList out;
        for (const auto &call : m_notifications.calls)
            out << call.summary + u" / "_s + call.body;
        return out;
    }

    // X delivers events in order: once a later key has arrived, an earlier one would have too.
    void settle()
    {
        int sentinel = 0;
        QCoro::waitFor(HotKeyFacility::instance().registerHotKey(
            u"sentinel"_s, HotKey{'z', {HotKeyModifier::Meta, HotKeyModifier::Alt}}, HotKeyPurpose{},
            [&] { ++sentinel; }));
        press(u"super+alt+z"_s);
        QTRY_COMPARE(sentinel, 1);
        QCoro::waitFor(HotKeyFacility::instance().unregister(u"sentinel"_s));
    }

    TestDevserver m_server;
    RecordingNotificationServer m_notifications;
    QString m_token;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        QVERIFY(m_notifications.start());
        QVERIFY(m_server.start());
        AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
        m_token = m_server.signIn(u"Sam Shortcut"_s, u"sam@example.test"_s);
        QVERIFY(!m_token.isEmpty());
        QVERIFY(QCoro::waitFor(PreferencesUtil::storeUserToken(m_token)));
        QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
    }

    void init()
    {
        PreferenceStore::remove(ShortcutController::kStoreKey);
        m_notifications.calls.clear();
    }

    void newUserGetsTheDefaultsStoredAndRegistered()
    {
        useUser(u"user-new"_s);
        const auto &shortcuts = controller()->shortcuts();
        QStringList ids;
        QStringList labels;
        for (const auto &b : shortcuts) {
            ids << b->id;
            labels << b->humanLabel();
            QCOMPARE(b->isSummarySlot, b->id.startsWith(u"summary"_s));
            QVERIFY(!b->format);
        }
        QCOMPARE(ids, (QStringList{u"record"_s, u"stop"_s, u"summary0"_s, u"summary1"_s, u"summary2"_s,
                                   u"summary3"_s, u"summary4"_s, u"summary5"_s, u"summary6"_s, u"summary7"_s,
                                   u"summary8"_s, u"summary9"_s}));
        QCOMPARE(labels.first(), u"Ctrl+Super+Alt+R"_s);
        QCOMPARE(labels.at(1), u"Ctrl+Super+Alt+S"_s);
        QCOMPARE(labels.last(), u"Ctrl+Super+Alt+9"_s);
        QCOMPARE(shortcuts.first()->action, u"Record"_s);
        QCOMPARE(shortcuts.at(1)->action, u"Stop Recording"_s);

        const Json stored = storedBindings(u"user-new"_s);
        QVERIFY(stored.is_array());
        QCOMPARE(stored.size(), size_t(12));
        QVERIFY(stored[0]["id"] == Json("record"));
        QVERIFY(stored[0]["modifiers"] == Json::parse("[2,4,0]"));
        QCOMPARE(HotKeyFacility::instance().registeredIdentifiers().size(), 12);

        // The stop binding is really in force on the X server.
        press(u"ctrl+super+alt+s"_s);
        QTRY_VERIFY(
            notified().contains(u"No Active Recording / Press Ctrl + Super + Alt + R to Start Recording"_s));
    }

    // Bindings stored under earlier defaults stay the user's: nothing rewrites them, they are
    // the keys in force, and the notices name them.
    void storedBindingsAreKeptAsTheyWere()
    {
        const QList<HotKeyModifier> superAlt{HotKeyModifier::Meta, HotKeyModifier::Alt};
        Json earlier = Json::array();
        earlier.push_back(
            ShortcutModel{u"record"_s, u"Record"_s, 'r', superAlt, std::nullopt, false}.toJson());
        earlier.push_back(
            ShortcutModel{u"stop"_s, u"Stop Recording"_s, 's', superAlt, std::nullopt, false}.toJson());
        for (int n = 0; n <= 9; ++n)
            earlier.push_back(
                ShortcutModel{u"summary"_s + QString::number(n), {}, '0' + n, superAlt, std::nullopt, true}
                    .toJson());
        const Json object{{"user-old", earlier.dump()}};
        QVERIFY(
            PreferenceStore::setString(ShortcutController::kStoreKey, QString::fromStdString(object.dump())));
        useUser(u"user-old"_s);
        QCOMPARE(controller()->binding(u"stop"_s)->humanLabel(), u"Super+Alt+S"_s);
        QCOMPARE(controller()->binding(u"summary8"_s)->humanLabel(), u"Super+Alt+8"_s);
        QCOMPARE(controller()->keysFor(u"stop"_s, PlatformWording::Form::Word), u"Super + Alt + S"_s);
        QCOMPARE(HotKeyFacility::instance().registeredIdentifiers().size(), 12);
        QCOMPARE(PreferenceStore::getString(ShortcutController::kStoreKey),
                 QString::fromStdString(object.dump()));

        // The new default keys are not this user's; the stored ones work.
        press(u"ctrl+super+alt+s"_s);
        settle();
        QCOMPARE(notified(), QStringList());
        press(u"super+alt+s"_s);
        QTRY_VERIFY(notified().contains(u"No Active Recording / Press Super + Alt + R to Start Recording"_s));
    }

    void twoUsersKeepTheirOwnBindings()
    {
        useUser(u"user-a"_s);
        controller()->updateSummarySlot(u"summary1"_s, format("f-todo", "To-Do List"));
        QCoro::waitFor(controller()->saveAndRegisterShortcuts());
        useUser(u"user-b"_s);
        QVERIFY(!controller()->binding(u"summary1"_s)->format);
        controller()->updateSummarySlot(u"summary4"_s, format("f-keys", "Key Points"));
        QCoro::waitFor(controller()->saveAndRegisterShortcuts());
        const Json userB = storedBindings(u"user-b"_s);

        useUser(u"user-a"_s);
        QCOMPARE(controller()->binding(u"summary1"_s)->action, u"To-Do List"_s);
        QVERIFY(!controller()->binding(u"summary4"_s)->format);
        controller()->updateSummarySlot(u"summary2"_s, format("f-plan", "Daily Plan"));
        QCoro::waitFor(controller()->saveAndRegisterShortcuts());
        QVERIFY(storedBindings(u"user-b"_s) == userB);
        QVERIFY(storedBindings(u"user-a"_s)[4]["format"]["_id"] == Json("f-plan"));
        QVERIFY(notified().contains(
            u"Shortcuts Saved / All shortcuts have been successfully saved and registered."_s));
    }

    void unreadableStoredValueIsReplaced_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("othersKept");
        QTest::newRow("not JSON") << u"{not json"_s << false;
        QTest::newRow("not an object") << u"[1,2]"_s << false;
        const auto withOthers = [](Json member) {
            return QString::fromStdString(Json{{"user-x", std::move(member)}, {"user-z", "[]"}}.dump());
        };
        const Json badElement = Json::array({Json{{"id", "record"}, {"action", "Record"}, {"key", "r"}}});
        QTest::newRow("member not a list") << withOthers(Json{{"id", 1}}.dump()) << true;
        QTest::newRow("member not a text") << withOthers(Json::array()) << true;
        QTest::newRow("member not JSON") << withOthers("[{") << true;
        QTest::newRow("malformed element") << withOthers(badElement.dump()) << true;
    }

    void unreadableStoredValueIsReplaced()
    {
        QFETCH(QString, stored);
        QFETCH(bool, othersKept);
        QVERIFY(PreferenceStore::setString(ShortcutController::kStoreKey, stored));
        useUser(u"user-x"_s);
        QCOMPARE(controller()->shortcuts().size(), 12);
        QCOMPARE(storedBindings(u"user-x"_s).size(), size_t(12));
        QCOMPARE(storedBindings(u"user-z"_s).is_array(), othersKept);
    }

    void assigningAFormat()
    {
        useUser(u"user-a"_s);
        controller()->updateSummarySlot(u"summary5"_s, format("f-todo", "To-Do List"));
        QCOMPARE(controller()->binding(u"summary5"_s)->action, u"To-Do List"_s);
        QTRY_VERIFY(
            notified().contains(u"Shortcut Updated (Unsaved) / ‘To-Do List’ assigned to Ctrl+Super+Alt+5. "
                                u"Don’t forget to tap ‘Save Changes’."_s));

        // The same format on another slot is refused and names the slot that holds it.
        controller()->updateSummarySlot(u"summary2"_s, format("f-todo", "Renamed"));
        QVERIFY(!controller()->binding(u"summary2"_s)->format);
        QTRY_VERIFY(notified().contains(
            u"Duplicate Format Detected / ‘Renamed’ is already assigned to Ctrl+Super+Alt+5. "
            u"Each format can only have one hotkey."_s));
        // Re-assigning to the slot that holds it is no duplicate.
        const qsizetype told = m_notifications.calls.size();
        controller()->updateSummarySlot(u"summary5"_s, format("f-todo", "To-Do List"));
        QCOMPARE(controller()->binding(u"summary5"_s)->format->idText(), u"f-todo"_s);

        controller()->updateSummarySlot(u"summary3"_s, format("f-untitled", nullptr));
        QCOMPARE(controller()->binding(u"summary3"_s)->format->idText(), u"f-untitled"_s);
        QCOMPARE(controller()->binding(u"summary3"_s)->action, QString());

        QTRY_COMPARE(m_notifications.calls.size(), told + 2);
        m_notifications.calls.clear();
        controller()->updateSummarySlot(u"summary5"_s, std::nullopt);
        QVERIFY(!controller()->binding(u"summary5"_s)->format);
        QCOMPARE(controller()->binding(u"summary5"_s)->action, QString());
        // Unknown slots change nothing.
        controller()->updateSummarySlot(u"summary42"_s, format("f-x", "X"));
        QTest::qWait(200);
        QCOMPARE(notified(), QStringList());
        // Nothing of this was stored.
        QVERIFY(storedBindings(u"user-a"_s)[7]["format"].is_null());
    }

    void missingSlotsAreCompletedButNotStored()
    {
        ShortcutModel record;
        record.id = u"record"_s;
        record.action = u"Record"_s;
        record.key = 'r';
        record.modifiers = {HotKeyModifier::Meta, HotKeyModifier::Alt};
        const Json onlyRecord = Json::array({record.toJson()});
        Json object = Json::object();
        object["user-c"] = onlyRecord.dump();
        QVERIFY(
            PreferenceStore::setString(ShortcutController::kStoreKey, QString::fromStdString(object.dump())));
        useUser(u"user-c"_s);
        QCOMPARE(controller()->shortcuts().size(), 1);

        QVERIFY(controller()->addMissingSummarySlots());
        QCOMPARE(controller()->shortcuts().size(), 11);
        const auto slot0 = controller()->binding(u"summary0"_s);
        QVERIFY(slot0 && slot0->isSummarySlot && !slot0->format);
        QCOMPARE(slot0->humanLabel(), u"Ctrl+Super+Alt+0"_s);
        QVERIFY(!controller()->addMissingSummarySlots());
        QCOMPARE(storedBindings(u"user-c"_s).size(), size_t(1));
        QCoro::waitFor(controller()->saveAndRegisterShortcuts());
        QCOMPARE(storedBindings(u"user-c"_s).size(), size_t(11));
    }

    void aTakenCombinationIsReportedAndTheRestRegister()
    {
        // The test desktop's window manager holds Super+D.
        ShortcutModel taken;
        taken.id = u"record"_s;
        taken.action = u"Record"_s;
        taken.key = 'd';
        taken.modifiers = {HotKeyModifier::Meta};
        ShortcutModel stop = taken;
        stop.id = u"stop"_s;
        stop.key = 's';
        stop.modifiers = {HotKeyModifier::Meta, HotKeyModifier::Alt};
        Json object = Json::object();
        object["user-d"] = Json::array({taken.toJson(), stop.toJson()}).dump();
        QVERIFY(
            PreferenceStore::setString(ShortcutController::kStoreKey, QString::fromStdString(object.dump())));
        useUser(u"user-d"_s);
        QTRY_VERIFY(notified().contains(u"Shortcut Registration Error / Failed to register Super+D."_s));
        QCOMPARE(HotKeyFacility::instance().registeredIdentifiers().size(), 1);
        press(u"super+alt+s"_s);
        QTRY_VERIFY(notified().contains(u"No Active Recording / Press Super + D to Start Recording"_s));
    }

    void aRecorderChangeRegistersAgain()
    {
        useUser(u"user-a"_s);
        const QList<QString> before = HotKeyFacility::instance().registeredIdentifiers();
        QCOMPARE(before.size(), 12);
        auto *recorder = ControllerRegistry::instance().find<RecorderController>();
        QVERIFY(recorder);
        Q_EMIT recorder->isPausedChanged();
        QTRY_VERIFY(HotKeyFacility::instance().registeredIdentifiers() != before);
        QCOMPARE(HotKeyFacility::instance().registeredIdentifiers().size(), 12);
    }

    void signedOutEveryBindingOnlyAsksToSignIn_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("record") << u"ctrl+super+alt+r"_s;
        QTest::newRow("stop") << u"ctrl+super+alt+s"_s;
        QTest::newRow("summary slot") << u"ctrl+super+alt+3"_s;
    }

    void signedOutEveryBindingOnlyAsksToSignIn()
    {
        QFETCH(QString, keys);
        useUser(u"user-a"_s, false);
        press(keys);
        settle();
        // The handler reads the token first: what it says follows the key by a moment.
        QTRY_COMPARE(notified(),
                     QStringList{u"Authentication Error / Session expired. Please log in again."_s});
        QVERIFY(!(ControllerRegistry::instance().find<RecorderController>()->isRecording()));
    }

    void summarySlotWithoutFormat()
    {
        useUser(u"user-new"_s);
        QVERIFY(!controller()->binding(u"summary3"_s)->format);
        press(u"ctrl+super+alt+3"_s);
        settle();
        QTRY_COMPARE(notified(),
                     QStringList{u"Shortcut Error / No summary format assigned — Ctrl+Super+Alt+3"_s});
    }

    // Text typed into a small window of the test, selected or not, then the slot's keys.
    void summaryOfTheSelection_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("notification");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("nothing selected")
            << false << QString() << u"No Text Selected / Ctrl+Super+Alt+3"_s << u"the user's own"_s;
        QTest::newRow("service fails") << true << u"status=500"_s << QString() << u"the user's own"_s;
    }

    void summaryOfTheSelection()
    {
        QFETCH(bool, selected);
        QFETCH(QString, fault);
        QFETCH(QString, notification);
        QFETCH(QString, clipboard);
        useUser(u"user-e"_s);
        controller()->updateSummarySlot(u"summary3"_s, format("f-todo", "To-Do List"));
        QApplication::clipboard()->setText(u"the user's own"_s);
        QLineEdit field;
        field.setText(u"Call the plumber about the kitchen sink"_s);
        field.show();
        field.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&field, 30000));
        if (selected)
            field.selectAll();
        else
            field.deselect();
        if (!fault.isEmpty())
            QVERIFY(m_server.queueFault(kTextPath, fault));
        m_server.clearRequests();
        m_notifications.calls.clear();

        auto *recorder = ControllerRegistry::instance().find<RecorderController>();
        recorder->setSelectedFormat(std::nullopt);
        press(u"ctrl+super+alt+3"_s);
        // The slot's format is the recorder's before the selection is read.
        QTRY_COMPARE(recorder->selectedFormat().value_or(SecureModel()).idText(), u"f-todo"_s);
        if (selected) {
            const QJsonObject sent = m_server.lastRequestTo(kTextPath);
            const QJsonObject body = sent.value(u"json"_s).toObject();
            QCOMPARE(body.value(u"text"_s).toString(), field.text());
            QCOMPARE(body.value(u"format"_s).toObject().value(u"_id"_s).toString(), u"f-todo"_s);
            QTRY_VERIFY(!recorder->isProcessing());
        } else {
            QTRY_VERIFY(notified().contains(notification));
        }
        QTRY_COMPARE(QApplication::clipboard()->text(), clipboard);
        if (!selected)
            QVERIFY(m_server.requests().isEmpty());
    }
};

QTEST_MAIN(ShortcutControllerTest)
#include "tst_shortcut_controller.moc"
