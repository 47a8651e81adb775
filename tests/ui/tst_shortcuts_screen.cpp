// The shortcuts screen, loaded from the App module into a window, over the development service's
// catalogue and the preferences of a data folder of the test's own: the slots it completes, what
// each drop-down shows, choosing, refusing a format another slot holds, and its two ways out.
// With VOXALY_SCREENSHOT_DIR set it also saves what it drew there (VOXALY_SCREENSHOT_THEME=dark
// for the dark theme).

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QCursor>
#include <QDBusConnection>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app_colors.h"
#include "app_settings.h"
#include "default_shortcuts.h"
#include "navigator.h"
#include "network_http.h"
#include "platform_wording.h"
#include "preference_store.h"
#include "preferences_util.h"
#include "recording_notification_server.h"
#include "screen_view.h"
#include "settings_controller.h"
#include "shortcut_controller.h"
#include "shortcuts_screen_state.h"
#include "test_devserver.h"
#include "theme_controller.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

const QString kUser = u"user-shortcuts"_s;
const QString kCataloguePath = u"/v1/transcript/prompt/secure-list"_s;

// Formats of the development service's built-in catalogue.
struct Format
{
    const char *id;
    const char *title;
    const char *emoji;
};
const Format kQuickSummary{"65a4f0c1e7d2a90b3c100001", "Quick Summary", "📝"};
const Format kKeyPoints{"65a4f0c1e7d2a90b3c100002", "Key Points", "🔑"};
const Format kToDoList{"65a4f0c1e7d2a90b3c100003", "To-Do List", "✅"};
const Format kDailyPlan{"65a4f0c1e7d2a90b3c100005", "Daily Plan", nullptr};
const Format kStudyNotes{"65a4f0c1e7d2a90b3c10000c", "Study Notes", "📚"};
const Format kGlossary{"65a4f0c1e7d2a90b3c10000e", "Glossary", nullptr};

Json formatJson(const Format &format)
{
    return {{"_id", format.id},
            {"title", format.title},
            {"emoji", format.emoji ? Json(format.emoji) : Json(nullptr)},
            {"category", "Summaries"}};
}

/// The twelve default bindings but those named in @p without, with @p formats (slot id ->
/// format) assigned.
QList<ShortcutModel> bindings(const QStringList &without = {}, const QMap<QString, Format> &formats = {})
{
    QList<ShortcutModel> list = DefaultShortcuts::bindings(PlatformWording::currentPlatform());
    QList<ShortcutModel> kept;
    for (ShortcutModel &binding : list) {
        if (without.contains(binding.id))
            continue;
        if (formats.contains(binding.id)) {
            binding.format = SecureModel::fromJson(formatJson(formats.value(binding.id)));
            binding.action = binding.format->titleText();
        }
        kept << binding;
    }
    return kept;
}

/// Stores @p list as the user's bindings; @p indent > 0 writes the member's text spread out.
void store(const QList<ShortcutModel> &list, int indent = -1)
{
    Json array = Json::array();
    for (const ShortcutModel &binding : list)
        array.push_back(binding.toJson());
    const Json object{{kUser.toStdString(), array.dump(indent)}, {"someone-else", "[]"}};
    QVERIFY(PreferenceStore::setString(ShortcutController::kStoreKey, QString::fromStdString(object.dump())));
}

/// The user's member of the stored bindings, as text.
QString storedText()
{
    const std::optional<QString> stored = PreferenceStore::getString(ShortcutController::kStoreKey);
    if (!stored)
        return {};
    const Json object = Json::parse(stored->toStdString());
    return QString::fromStdString(object.value(kUser.toStdString(), std::string()));
}

QStringList storedIds()
{
    QStringList ids;
    for (const Json &binding : Json::parse(storedText().toStdString()))
        ids << QString::fromStdString(binding.at("id").get<std::string>());
    return ids;
}

QString catalogueBody(std::initializer_list<Format> formats)
{
    Json list = Json::array();
    for (const Format &format : formats)
        list.push_back(formatJson(format));
    return QString::fromStdString(Json{{"d", list}}.dump());
}

bool shows(QQuickItem *item)
{
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0)
            return false;
    }
    return true;
}

/// Every shown item named @p objectName below @p root, top to bottom.
QList<QQuickItem *> findAllNamed(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> found;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName() == objectName && shows(item))
            found << item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    std::sort(found.begin(), found.end(),
              [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
    return found;
}

/// The first shown item below @p root whose text is @p text.
QQuickItem *findText(QQuickItem *root, const QString &text)
{
    if (!root)
        return nullptr;
    if (shows(root) && root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findText(child, text))
            return found;
    }
    return nullptr;
}

} // namespace

class ShortcutsScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
        QVERIFY(m_notifications.start());
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        QVERIFY(m_server.start());
        AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
        const QString token = m_server.signIn(u"Sam Shortcut"_s, u"sam@example.test"_s);
        QVERIFY(!token.isEmpty());
        QVERIFY(QCoro::waitFor(PreferencesUtil::storeUserToken(token)));
        QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
        QCoro::waitFor(PreferencesUtil::saveUserId(kUser));
        QCoro::waitFor(ShortcutController::global()->initUserShortcuts());
        Navigator::instance().replaceAll(u"MainHomeScreen"_s);
        voxaly::test::prepareScreens();
    }

    void cleanup()
    {
        m_view.reset();
        Navigator::instance().replaceAll(u"MainHomeScreen"_s);
        m_server.clearFaults();
        m_notifications.calls.clear();
    }

    void missingSlotsAreAddedAndStoredOnlyBySaving_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<bool>("defaultsShown");
        QTest::newRow("without summary0") << QStringList{u"summary0"_s} << true;
        QTest::newRow("without summary3 and summary9") << QStringList{u"summary3"_s, u"summary9"_s} << true;
        QStringList summaries;
        for (int n = 0; n <= 9; ++n)
            summaries << u"summary"_s + QString::number(n);
        QTest::newRow("only record and stop") << summaries << true;
        QTest::newRow("without stop: no defaults") << QStringList{u"stop"_s} << false;
    }

    void missingSlotsAreAddedAndStoredOnlyBySaving()
    {
        QFETCH(QStringList, missing);
        QFETCH(bool, defaultsShown);
        store(bindings(missing));
        QVERIFY(openScreen());

        // All ten, in id order, on the digits' keys; those added are not stored yet.
        auto *slotModel = m_state->summarySlots();
        QCOMPARE(slotModel->rowCount(), 10);
        for (int n = 0; n <= 9; ++n) {
            const QString id = u"summary"_s + QString::number(n);
            QCOMPARE(slotModel->index(n).data(ShortcutSlotModel::SlotIdRole).toString(), id);
            const auto binding = ShortcutController::global()->binding(id);
            QVERIFY(binding);
            QCOMPARE(binding->humanLabel(), u"Ctrl+Super+Alt+"_s + QString::number(n));
            QVERIFY(!binding->format);
            QCOMPARE(storedIds().contains(id), !missing.contains(id));
        }
        const QList<QQuickItem *> labels = findAllNamed(root(), u"slotLabel"_s);
        QVERIFY(labels.size() >= 3);
        QCOMPARE(labels.first()->property("text").toString(), u"Ctrl+Super+Alt+0"_s);
        QCOMPARE(labels.at(1)->property("text").toString(), u"Ctrl+Super+Alt+1"_s);

        QCOMPARE(bool(findText(root(), u"Record"_s)), defaultsShown);
        QCOMPARE(bool(findText(root(), u"Ctrl+Super+Alt+R"_s)), defaultsShown);
        QCOMPARE(bool(findText(root(), u"Stop Recording"_s)), defaultsShown);
        QCOMPARE(bool(findText(root(), u"Ctrl+Super+Alt+S"_s)), defaultsShown);

        click(findText(root(), u"Save Changes"_s));
        QTRY_COMPARE(Navigator::instance().topRouteName(), u"/MainHomeScreen"_s);
        waitForNotification(u"Shortcuts Saved"_s);
        for (int n = 0; n <= 9; ++n)
            QVERIFY(storedIds().contains(u"summary"_s + QString::number(n)));
        QCOMPARE(storedIds().contains(u"stop"_s), !missing.contains(u"stop"_s));
    }

    void dropDownShowsTheSlotsFormatOrTheHint_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("entries");
        QTest::newRow("format in the catalogue") << QString() << u"Key Points"_s << 15;
        QTest::newRow("format left the catalogue")
            << catalogueBody({kQuickSummary, kToDoList}) << u"Select Format"_s << 2;
        QTest::newRow("empty catalogue") << catalogueBody({}) << u"Select Format"_s << 0;
    }

    void dropDownShowsTheSlotsFormatOrTheHint()
    {
        QFETCH(QString, catalogue);
        QFETCH(QString, shown);
        QFETCH(int, entries);
        store(bindings({}, {{u"summary1"_s, kKeyPoints}}));
        const QString before = storedText();
        QVERIFY(openScreen(catalogue));

        QCOMPARE(SettingsController::global()->secureList().size(), size_t(entries));
        QCOMPARE(m_state->formats()->rowCount(), entries);
        for (int n = 0; n <= 9; ++n) {
            QQuickItem *dropDown = dropDownOf(n);
            QVERIFY(dropDown);
            QCOMPARE(dropDown->property("count").toInt(), entries);
            const QString expected = n == 1 ? shown : u"Select Format"_s;
            QCOMPARE(dropDown->property("displayText").toString(), expected);
            auto *text = findAllNamed(dropDown, u"shownFormat"_s).value(0);
            QVERIFY(text);
            QCOMPARE(text->property("text").toString(), expected);
            // The hint is grey; a format in the theme's text colour.
            const QColor hint =
                AppColors::of(AppColors::Role::HintGrey, ThemeController::global()->isLightTheme());
            QCOMPARE(text->property("color").value<QColor>() == hint, expected == u"Select Format"_s);
        }
        // Not in sight is not gone: the slot keeps its format, in memory and stored.
        const auto slot = ShortcutController::global()->binding(u"summary1"_s);
        QVERIFY(slot && slot->format);
        QCOMPARE(slot->format->idText(), QString::fromLatin1(kKeyPoints.id));
        QCOMPARE(slot->action, u"Key Points"_s);
        QCOMPARE(storedText(), before);
    }

    void anEntryHeldByAnotherSlotIsUsedAndCannotBeChosen()
    {
        store(bindings({}, {{u"summary2"_s, kDailyPlan}, {u"summary7"_s, kToDoList}}));
        QVERIFY(openScreen());
        screenshot(u"shortcuts"_s);

        // In its own slot's list a format is free.
        QVERIFY(openDropDown(7));
        QQuickItem *own = entry(u"To-Do List"_s);
        QVERIFY(own && own->isEnabled());
        QCOMPARE(own->property("text").toString(), u"To-Do List"_s);
        QQuickItem *other = entry(u"Daily Plan"_s);
        QVERIFY(other && !other->isEnabled());
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!popupOf(dropDownOf(7))->property("visible").toBool());

        QVERIFY(openDropDown(4));
        QQuickItem *used = entry(u"To-Do List"_s);
        QVERIFY(used);
        QVERIFY(!used->isEnabled());
        QCOMPARE(used->opacity(), 0.4);
        QCOMPARE(used->property("text").toString(), u"To-Do List (Used)"_s);
        QVERIFY(findText(used, u"(Used)"_s));
        QQuickItem *free = entry(u"Key Points"_s);
        QVERIFY(free && free->isEnabled());
        QCOMPARE(free->opacity(), 1.0);
        screenshot(u"shortcuts_used_entry"_s);

        click(used);
        QVERIFY(popupOf(dropDownOf(4))->property("visible").toBool());
        // A free entry chosen after it: its notification is the only one about a choice.
        click(entry(u"Key Points"_s));
        waitForNotification(u"Shortcut Updated (Unsaved)"_s);
        QCOMPARE(m_notifications.summaries().count(u"Shortcut Updated (Unsaved)"_s), 1);
        QVERIFY(!m_notifications.summaries().contains(u"Duplicate Format Detected"_s));
        QCOMPARE(formatIdOf(u"summary4"_s), QString::fromLatin1(kKeyPoints.id));
        QCOMPARE(formatIdOf(u"summary7"_s), QString::fromLatin1(kToDoList.id));
    }

    void choosingAnEntryAssignsItUnsaved()
    {
        store(bindings());
        const QString before = storedText();
        QVERIFY(openScreen());

        QVERIFY(openDropDown(2));
        click(entry(u"Glossary"_s));
        waitForNotification(u"Shortcut Updated (Unsaved)"_s);
        QCOMPARE(m_notifications.calls.last().body,
                 u"‘Glossary’ assigned to Ctrl+Super+Alt+2. Don’t forget to tap ‘Save Changes’."_s);
        const auto slot = ShortcutController::global()->binding(u"summary2"_s);
        QVERIFY(slot && slot->format);
        QCOMPARE(slot->format->idText(), QString::fromLatin1(kGlossary.id));
        QCOMPARE(slot->action, u"Glossary"_s);
        QTRY_COMPARE(dropDownOf(2)->property("displayText").toString(), u"Glossary"_s);
        // Its svg icon is drawn beside the title.
        auto *icon = findAllNamed(dropDownOf(2), u"shownFormatIcon"_s).value(0);
        QVERIFY(icon);
        QTRY_VERIFY(icon->width() > 0);
        QCOMPARE(storedText(), before);

        // Now held by slot 2, it is used in every other slot's list.
        QVERIFY(openDropDown(3));
        QQuickItem *held = entry(u"Glossary"_s);
        QVERIFY(held && !held->isEnabled());
    }

    void aFormatHeldByAnotherSlotIsRefused()
    {
        store(bindings({}, {{u"summary7"_s, kQuickSummary}}));
        QVERIFY(openScreen());

        // From the keyboard the first entry, held by slot 7, can still be taken: it is refused.
        QQuickItem *dropDown = dropDownOf(4);
        dropDown->forceActiveFocus();
        QTest::keyClick(m_view.get(), Qt::Key_Down);
        QTRY_VERIFY(popupOf(dropDown)->property("visible").toBool());
        QTest::keyClick(m_view.get(), Qt::Key_Down);
        QTRY_COMPARE(dropDown->property("highlightedIndex").toInt(), 0);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        waitForNotification(u"Duplicate Format Detected"_s);
        QCOMPARE(
            m_notifications.calls.last().body,
            u"‘Quick Summary’ is already assigned to Ctrl+Super+Alt+7. Each format can only have one hotkey."_s);
        QVERIFY(!ShortcutController::global()->binding(u"summary4"_s)->format);
        QCOMPARE(dropDown->property("displayText").toString(), u"Select Format"_s);
        QCOMPARE(dropDown->property("currentIndex").toInt(), -1);
    }

    void saveChangesWithNothingChangedStoresAgain()
    {
        // Stored spread out: what Save writes is the same list, written afresh.
        const QList<ShortcutModel> list = bindings({}, {{u"summary3"_s, kStudyNotes}});
        store(list, 2);
        const Json before = Json::parse(storedText().toStdString());
        QVERIFY(storedText().contains(u'\n'));
        QVERIFY(openScreen());

        click(findText(root(), u"Save Changes"_s));
        QTRY_COMPARE(Navigator::instance().topRouteName(), u"/MainHomeScreen"_s);
        waitForNotification(u"Shortcuts Saved"_s);
        QCOMPARE(m_notifications.calls.last().body,
                 u"All shortcuts have been successfully saved and registered."_s);
        QCOMPARE(storedText(), QString::fromStdString(before.dump()));
        // Another user's member is left as it was.
        const Json object =
            Json::parse(PreferenceStore::getString(ShortcutController::kStoreKey)->toStdString());
        QCOMPARE(object.at("someone-else").get<std::string>(), std::string("[]"));
    }

    void closeLeavesWithoutSaving()
    {
        store(bindings());
        const QString before = storedText();
        QVERIFY(openScreen());
        QVERIFY(findText(root(), u"Defaults"_s));
        QVERIFY(findText(root(), u"Summary Formats"_s));
        QVERIFY(openDropDown(5));
        click(entry(u"Glossary"_s));
        waitForNotification(u"Shortcut Updated (Unsaved)"_s);

        QQuickItem *close = m_view->rootObject()->findChild<QQuickItem *>(u"closeButton"_s);
        QVERIFY(close);
        QCOMPARE(close->property("tip").toString(), u"Back"_s);
        click(close);
        QTRY_COMPARE(Navigator::instance().topRouteName(), u"/MainHomeScreen"_s);
        QCOMPARE(storedText(), before);
        // Kept in memory until the list is read again: the next opening drops it.
        QVERIFY(ShortcutController::global()->binding(u"summary5"_s)->format);
        m_view.reset();
        QVERIFY(openScreen());
        QVERIFY(!ShortcutController::global()->binding(u"summary5"_s)->format);
        QCOMPARE(dropDownOf(5)->property("displayText").toString(), u"Select Format"_s);
        QVERIFY(!m_notifications.summaries().contains(u"Shortcuts Saved"_s));
    }

    // With no screen completing the list, slots that go and come are removed and inserted.
    void theSlotListFollowsSlotsThatComeAndGo()
    {
        auto *shortcuts = ShortcutController::global();
        QCoro::waitFor(SettingsController::global()->getTranscriptPromptSecureList());
        store(bindings({}, {{u"summary6"_s, kGlossary}}));
        QVERIFY(shortcuts->_loadUserShortcuts());
        ShortcutSlotModel model(shortcuts, SettingsController::global());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        const auto ids = [&model] {
            QStringList list;
            for (int row = 0; row < model.rowCount(); ++row)
                list << model.index(row).data(ShortcutSlotModel::SlotIdRole).toString();
            return list;
        };

        store(bindings({u"summary0"_s, u"summary5"_s, u"summary9"_s}, {{u"summary6"_s, kGlossary}}));
        QVERIFY(shortcuts->_loadUserShortcuts());
        QCOMPARE(ids(), (QStringList{u"summary1"_s, u"summary2"_s, u"summary3"_s, u"summary4"_s,
                                     u"summary6"_s, u"summary7"_s, u"summary8"_s}));
        QCOMPARE(removed.count(), 3);
        QCOMPARE(model.index(4).data(ShortcutSlotModel::FormatTitleRole).toString(), u"Glossary"_s);

        QVERIFY(shortcuts->addMissingSummarySlots());
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(model.rowCount(), 10);
        for (int n = 0; n <= 9; ++n)
            QCOMPARE(ids().at(n), u"summary"_s + QString::number(n));
        QCOMPARE(model.index(6).data(ShortcutSlotModel::FormatRowRole).toInt(),
                 SettingsController::global()->catalogue()->rowOf(QString::fromLatin1(kGlossary.id)));
    }

private:
    /// The id of the format the slot @p id holds in memory; empty without one.
    static QString formatIdOf(const QString &id)
    {
        const auto binding = ShortcutController::global()->binding(id);
        return binding && binding->format ? binding->format->idText() : QString();
    }

    QQuickItem *root() const { return m_view->contentItem(); }

    /// Opens the screen over the navigator's home screen and waits until it has loaded the
    /// catalogue (@p catalogue as the service's answer when given) and read the list again.
    bool openScreen(const QString &catalogue = {})
    {
        auto failed = [](const char *why) {
            qWarning("The shortcuts screen did not open: %s", why);
            return false;
        };
        if (!catalogue.isEmpty() && !m_server.queueFault(kCataloguePath, u"status=200;body="_s + catalogue))
            return failed("the catalogue could not be queued");
        if (!Navigator::instance().push(u"ShortcutsScreen"_s))
            return failed("the navigator refused the screen");
        m_view = voxaly::test::showScreen(u"Shortcuts/ShortcutsScreen.qml"_s, true);
        if (!m_view)
            return failed("the view did not show");
        m_state = m_view->rootObject()->findChild<ShortcutsScreenState *>();
        if (!m_state)
            return failed("the screen has no state");
        for (QAbstractItemModel *model :
             std::initializer_list<QAbstractItemModel *>{m_state->summarySlots(), m_state->formats()})
            new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                         model);
        // Nothing hovered in the screenshots.
        QCursor::setPos(m_view->mapToGlobal(QPoint(m_view->width() + 200, m_view->height() + 200)));
        QSignalSpy openedSpy(m_state, &ShortcutsScreenState::openedChanged);
        // Under QTest::qWaitFor's polling the catalogue request never got under way (it waits
        // for the secret store first); in an event loop it does.
        if (!m_state->opened() && !openedSpy.wait(20000))
            return failed("its catalogue and shortcuts were not read within 20 s");
        return true;
    }

    /// The drop-down of the slot summary@p n, scrolled into sight.
    QQuickItem *dropDownOf(int n)
    {
        auto *list = m_view->rootObject()->findChild<QQuickItem *>(u"slotList"_s);
        if (!list)
            return nullptr;
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, n), Q_ARG(int, 2 /* Contain */));
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, n));
        if (!row || row->property("slotId").toString() != u"summary"_s + QString::number(n))
            return nullptr;
        return row->findChild<QQuickItem *>(u"formatDropDown"_s);
    }

    static QObject *popupOf(QQuickItem *dropDown) { return dropDown->property("popup").value<QObject *>(); }

    bool openDropDown(int n)
    {
        QQuickItem *dropDown = dropDownOf(n);
        if (!dropDown)
            return false;
        click(dropDown);
        return QTest::qWaitFor([&] { return popupOf(dropDown)->property("opened").toBool(); });
    }

    /// The entry titled @p title of the open drop-down's list, scrolled into sight.
    QQuickItem *entry(const QString &title)
    {
        int row = -1;
        for (int at = 0; at < m_state->formats()->rowCount() && row < 0; ++at) {
            if (m_state->formats()->index(at).data(ShortcutFormatModel::TitleRole).toString() == title)
                row = at;
        }
        QQuickItem *list = findAllNamed(root(), u"formatEntries"_s).value(0);
        if (row < 0 || !list)
            return nullptr;
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 2 /* Contain */));
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
        return item;
    }

    void click(QQuickItem *item) { QVERIFY(voxaly::test::clickWhereDrawn(m_view.get(), item)); }

    void waitForNotification(const QString &title)
    {
        QTRY_VERIFY2(m_notifications.summaries().contains(title),
                     qPrintable(m_notifications.summaries().join(u", "_s)));
    }

    void screenshot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("VOXALY_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(300);
        m_view->grabWindow().save(
            QDir(dir).filePath(name + u'_' + voxaly::test::screenshotTheme() + u".png"_s));
    }

    RecordingNotificationServer m_notifications;
    QTemporaryDir m_home;
    TestDevserver m_server;
    std::unique_ptr<QQuickView> m_view;
    ShortcutsScreenState *m_state = nullptr;
};

QTEST_MAIN(ShortcutsScreenTest)
#include "tst_shortcuts_screen.moc"
