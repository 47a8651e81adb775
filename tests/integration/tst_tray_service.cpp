// The tray menu and icon as the application keeps them, on the test desktop's real tray
// (trayer), with the real recorder, the stored session and the development service.
// Run inside scripts/with-testenv.sh. With VOXALY_SCREENSHOT_DIR set, the menu popped up in each
// state is saved there.

#include <QtTest>

#include <QApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QWindow>

#include "app_settings.h"
#include "controller_registry.h"
#include "navigator.h"
#include "network_http.h"
#include "notice_queue.h"
#include "preferences_util.h"
#include "presenter.h"
#include "qt_tray_facility.h"
#include "qt_window_facility.h"
#include "recorder_controller.h"
#include "recording_presenter.h"
#include "settings_controller.h"
#include "shortcut_controller.h"
#include "shortcuts_presenter.h"
#include "tray_service.h"

#include "notes_fixture.h"
#include "test_devserver.h"
#include "tray_panel.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {
// Handed to the fixture's setUp in initTestCase, before anything is stored or the first sign-in
// happens.
const QString kUserId = u"user-of-the-tray"_s;
// Stands between the shortcut and the title in a label, so the expected lines must contain exactly
// this run of characters.
const QString kGap = u"\u2009\u2009\u2009\u2009\u2009\u2009"_s; // six thin spaces
// The path under which formatItemSendsTheSelection looks up the request that the development
// server received.
const QString kTextPath = u"/v1/transcript/extension/format"_s;

// QCoro::waitFor never returns for a task that finished before the wait began; waiting one
// turn of the loop first avoids that.
void finish(QCoro::Task<> task)
{
    // The task is a parameter and not a capture, so it is moved into the coroutine's own frame and
    // stays alive across the one-millisecond sleep.
    auto afterATurn = [](QCoro::Task<> running) -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await running;
    };
    QCoro::waitFor(afterATurn(std::move(task)));
}

// A clicked entry for tests that care only about the key. The key doubles as the label, so nothing
// here depends on how the real menu words the item.
TrayMenuItem chosen(const QString &key)
{
    return {key, key, TrayMenuItem::Kind::Normal, true, false, {}};
}

// "key|label", then " (disabled)" and for check boxes " [x]" or " [ ]"; separators "---";
// submenu entries indented under "|label >".
QStringList describe(const std::vector<TrayMenuItem> &items, const QString &indent = {})
{
    // One line per entry, with submenu entries following their parent two spaces deeper. A ticked
    // check box with key fmt-qa inside "All Formats" becomes "  fmt-qa|Q&A [x]". The expected
    // lists in menuForEachState_data use exactly this notation, so a change here has to be made
    // there and in the QMenu overload too.
    QStringList lines;
    for (const TrayMenuItem &item : items) {
        if (item.kind == TrayMenuItem::Kind::Separator) {
            lines << indent + u"---"_s;
            continue;
        }
        // An item without a key gives an empty part before the bar, as in "|All Formats >".
        QString line = indent + item.key.value_or(QString()) + u"|"_s + item.label;
        if (item.kind == TrayMenuItem::Kind::CheckBox)
            line += item.ticked ? u" [x]"_s : u" [ ]"_s;
        if (!item.enabled)
            line += u" (disabled)"_s;
        if (item.kind == TrayMenuItem::Kind::Submenu)
            line += u" >"_s;
        lines << line;
        // Called for each item whatever its kind: one without sub-items adds no lines, and that
        // ends the recursion.
        lines << describe(item.items, indent + u"  "_s);
    }
    return lines;
}

// The same for the menu the tray shows, which knows no keys.
QStringList describe(QMenu *menu, const QString &indent = {})
{
    QStringList lines;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            lines << indent + u"---"_s;
            continue;
        }
        // In QAction text a single ampersand marks a mnemonic and a doubled one stands for the
        // character itself. "Q&&A" is therefore read back as "Q&A". An ampersand that was not
        // doubled stays as it is.
        QString line = indent + u"|"_s + action->text().replace(u"&&"_s, u"&"_s);
        if (action->isCheckable())
            line += action->isChecked() ? u" [x]"_s : u" [ ]"_s;
        if (!action->isEnabled())
            line += u" (disabled)"_s;
        if (action->menu())
            line += u" >"_s;
        lines << line;
        if (action->menu())
            lines << describe(action->menu(), indent + u"  "_s);
    }
    return lines;
}

// Turns lines of the first describe into what the second one yields, so that one expected list
// serves both the service's items and the shown menu.
QStringList withoutKeys(QStringList lines)
{
    // Group 1 keeps the indent, and the key up to the first bar is dropped: "  fmt-qa|Q&A [ ]"
    // becomes "  |Q&A [ ]". Separators contain no bar and do not match, and "|All Formats >" comes
    // out unchanged because its key is already empty.
    static const QRegularExpression key(u"^(\\s*)[^|\\s]*\\|"_s);
    for (QString &line : lines)
        line.replace(key, u"\\1|"_s);
    return lines;
}

// Images are equal only if size and format agree as well as the pixels. Both sides of each
// comparison are therefore converted to the same format, and the icon asset has to measure 44 by
// 44.
QImage pixelsOf(const QIcon &icon)
{
    return icon.pixmap(QSize(44, 44)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Sends a real pointer move and press through the X server, in screen coordinates. A failed
// QCOMPARE returns from this helper only, and the calling test runs on with the failure recorded.
void click(const QPoint &at, int button)
{
    QCOMPARE(QProcess::execute(u"xdotool"_s, {u"mousemove"_s, QString::number(at.x()),
                                              QString::number(at.y()), u"click"_s, QString::number(button)}),
             0);
}
} // namespace

// The services under test are shared instances that live through all rows. init() puts back the
// session, the screens, the notices and the window, but not the summary slots, the format list or
// the selected format: a test that depends on those has to set them itself.
class TrayServiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void menuForEachState_data();
    void menuForEachState();
    void iconAndMenuFollowTheRecorder();
    void quickChangesEndInTheLastState();
    void secondClickWhileHandlingIsIgnored();
    void signedOutClickAsksForLogin_data();
    void signedOutClickAsksForLogin();
    void formatItemSendsTheSelection_data();
    void formatItemSendsTheSelection();
    void menuOnTheRealTray_data();
    void menuOnTheRealTray();

private:
    void setSignedIn(bool signedIn);
    std::optional<SecureModel> localFormat(const QString &title) const;
    // The tests need the actual QSystemTrayIcon and QMenu, which they reach through the Qt
    // facility. The cast is to a reference, so any other installed facility throws std::bad_cast
    // and does not yield null.
    QtTrayFacility &facility() { return dynamic_cast<QtTrayFacility &>(TrayFacility::instance()); }
    TrayService &tray() { return TrayService::instance(); }
    RecorderController *recorder() { return ControllerRegistry::instance().ensure<RecorderController>(true); }
    QString status() const
    {
        // The status is the first item of the menu. Before a menu has been built the result is an
        // empty string, which lets QTRY_COMPARE poll it at any time.
        const auto &items = TrayService::instance().menuItems();
        return items.empty() ? QString() : items.front().label;
    }

    // Declared first and so destroyed last, after the server and the presenters below.
    test::NotesFixture m_fixture; // the user's data folder and our own notification server
    TestDevserver m_server;
    // Show what the services and the tray report, as beside the root view.
    Presenter m_presenter;
    ShortcutsPresenter m_shortcutsPresenter;
    RecordingPresenter m_recordingPresenter; // and what the recorder reports
    // Takes the place of the application's window. init() hides it, so finding it visible after a
    // click shows that handling the click brought it up.
    QWindow m_window;
    // Obtained once from the development server and stored anew at each signed-in setSignedIn.
    QString m_token;
    // Formats made up in initTestCase, without asking the server. formatItemSendsTheSelection does
    // not use them, since it fetches the server's own list.
    std::vector<SecureModel> m_localFormats;
};

// The order matters: the data folder is set up before anything is stored, the server runs before
// its addresses are loaded into the settings, and the session, window and shortcuts are there
// before the tray builds its first menu.
void TrayServiceTest::initTestCase()
{
    // setUp returns a text saying what is lacking, and an empty one when everything is in place.
    const QString missing = m_fixture.setUp(kUserId);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(qobject_cast<QApplication *>(QCoreApplication::instance()));
    QTRY_VERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "needs the tray of scripts/with-testenv.sh");
    QVERIFY(m_server.start());
    AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    m_token = m_server.signIn(u"Trudy Tray"_s, u"trudy@example.test"_s);
    QVERIFY(!m_token.isEmpty());
    setSignedIn(true);
    m_window.resize(400, 300);
    WindowFacility::install(std::make_unique<QtWindowFacility>(&m_window));

    // Two of the four are special cases: the one without a title has to appear as "Unknown", and
    // "Q&A" checks that the ampersand survives the way into the real menu.
    for (const Json &format : {Json{{"_id", "fmt-points"}, {"title", "Key Points"}},
                               Json{{"_id", "fmt-todo"}, {"title", "To-Do List"}},
                               Json{{"_id", "fmt-untitled"}}, Json{{"_id", "fmt-qa"}, {"title", "Q&A"}}})
        m_localFormats.push_back(SecureModel::fromJson(format));

    // The user's bindings: the defaults, created and stored on first use.
    QTRY_COMPARE(ShortcutController::global()->shortcuts().size(), 12);
    // Comes after the wait for the shortcuts because the menu labels contain their key
    // combinations.
    finish(tray().init());
    QVERIFY(facility().trayIcon());
}

// Runs before every data row as well as every test, so a row that signed out or moved to another
// screen does not affect the next.
void TrayServiceTest::init()
{
    m_fixture.notifications().calls.clear();
    NoticeQueue::instance().clear();
    m_server.clearFaults();
    m_window.hide();
    // Leaves exactly one screen on the stack, the starting point for the depth checks in the click
    // tests.
    Navigator::instance().replaceAll(u"MainHomeScreen"_s);
    setSignedIn(true);
}

// Also runs after a failed check has left a test early, when a recording may still be going or the
// menu may still be open.
void TrayServiceTest::cleanup()
{
    if (recorder()->isRecording())
        finish(recorder()->discardRecording());
    if (QMenu *menu = facility().menu())
        menu->hide();
}

void TrayServiceTest::setSignedIn(bool signedIn)
{
    if (signedIn)
        QVERIFY(QCoro::waitFor(PreferencesUtil::storeUserToken(m_token)));
    else
        QCoro::waitFor(PreferencesUtil::remove());
    // Done after the stored token has changed, in either direction, so that the network layer
    // follows the new session and not the previous one.
    QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
}

// Gives a copy of the format, or nothing for an unknown title.
std::optional<SecureModel> TrayServiceTest::localFormat(const QString &title) const
{
    for (const SecureModel &format : m_localFormats) {
        if (format.titleText() == title)
            return format;
    }
    return std::nullopt;
}

void TrayServiceTest::menuForEachState_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("isRecording");
    QTest::addColumn<bool>("isPaused");
    QTest::addColumn<QStringList>("assigned"); // "summaryN=format title"
    QTest::addColumn<QString>("selected");     // a format title, or empty
    QTest::addColumn<bool>("catalogue");       // the catalogue holds the local formats
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QStringList>("menu");

    // The text after the bar is the whole label: key combination, gap, title. A changed default
    // binding shows up here.
    const QString start = u"start_recording|Ctrl+Super+Alt+R"_s + kGap + u"Start Recording"_s;
    const QString stop = u"stop_recording|Ctrl+Super+Alt+S"_s + kGap + u"Stop Recording"_s;
    const QString off = TrayService::kNotRecordingIcon;
    // The bar in front of the title makes the whole title match, not just its ending. With an
    // empty argument the test is for a line ending in "|", which none does, so every box stays
    // unticked.
    auto formats = [](const QString &ticked) {
        QStringList lines{u"|All Formats >"_s};
        for (const QString &entry : {u"fmt-points|Key Points"_s, u"fmt-todo|To-Do List"_s,
                                     u"fmt-untitled|Unknown"_s, u"fmt-qa|Q&A"_s})
            lines << u"  "_s + entry + (entry.endsWith(u"|"_s + ticked) ? u" [x]"_s : u" [ ]"_s);
        return lines;
    };
    const QStringList quit{u"---"_s, u"quit_app|Quit"_s};

    // Signed out, the slot is disabled while the start item and the formats remain enabled.
    QTest::newRow("signed out") << false << false << false << QStringList{u"summary3=Key Points"_s}
                                << QString() << true << off
                                << QStringList{u"status|Login Required (disabled)"_s,
                                               u"---"_s,
                                               start,
                                               u"---"_s,
                                               u"summary3|Ctrl+Super+Alt+3"_s + kGap +
                                                   u"Key Points (disabled)"_s,
                                               u"---"_s} +
                                       formats({}) + quit;
    // With no slot filled, the slots and their separator are left out together, so two separators
    // never meet.
    QTest::newRow("idle, no slot has a format")
        << true << false << false << QStringList() << u"To-Do List"_s << true << off
        << QStringList{u"status|Ready to Record (disabled)"_s, u"---"_s, start, u"---"_s} +
               formats(u"To-Do List"_s) + quit;
    // The slots are assigned as 7 and then 1 but expected as 1 and then 7: the menu follows the
    // shortcut list, not the order of assignment.
    QTest::newRow("recording, slots in list order")
        << true << true << false << QStringList{u"summary7=Q&A"_s, u"summary1=To-Do List"_s} << u"Q&A"_s
        << true << TrayService::kRecordingIcon
        << QStringList{u"status|Recording... (disabled)"_s,
                       u"---"_s,
                       stop,
                       u"---"_s,
                       u"summary1|Ctrl+Super+Alt+1"_s + kGap + u"To-Do List"_s,
                       u"summary7|Ctrl+Super+Alt+7"_s + kGap + u"Q&A"_s,
                       u"---"_s} +
               formats(u"Q&A"_s) + quit;
    // Paused still counts as recording, hence the stop item, but the icon is the one for not
    // recording.
    QTest::newRow("paused") << true << true << true << QStringList() << QString() << true << off
                            << QStringList{u"status|Paused (disabled)"_s, u"---"_s, stop, u"---"_s} +
                                   formats({}) + quit;
    // The slot keeps its format even when the list is empty, and "All Formats" stays in the menu
    // without entries.
    QTest::newRow("empty catalogue") << true << false << false << QStringList{u"summary0=Key Points"_s}
                                     << QString() << false << off
                                     << QStringList{u"status|Ready to Record (disabled)"_s,
                                                    u"---"_s,
                                                    start,
                                                    u"---"_s,
                                                    u"summary0|Ctrl+Super+Alt+0"_s + kGap + u"Key Points"_s,
                                                    u"---"_s,
                                                    u"|All Formats >"_s} +
                                            quit;
}

void TrayServiceTest::menuForEachState()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, isRecording);
    QFETCH(bool, isPaused);
    QFETCH(QStringList, assigned);
    QFETCH(QString, selected);
    QFETCH(bool, catalogue);
    QFETCH(QString, icon);
    QFETCH(QStringList, menu);

    setSignedIn(signedIn);
    ShortcutController *shortcuts = ShortcutController::global();
    // Slots outlast a row, so all ten are emptied before this row's are filled.
    for (int n = 0; n <= 9; ++n)
        shortcuts->updateSummarySlot(u"summary"_s + QString::number(n), std::nullopt);
    // Splits at the first equals sign: "summary3=Key Points" gives the slot "summary3" and the
    // title "Key Points".
    for (const QString &slot : assigned)
        shortcuts->updateSummarySlot(slot.section(u'=', 0, 0), localFormat(slot.section(u'=', 1)));
    SettingsController *settings = SettingsController::global();
    settings->setSecureList(catalogue ? m_localFormats : std::vector<SecureModel>{});
    settings->setSelectedSecure(selected.isEmpty() ? std::nullopt : localFormat(selected));

    // The state is passed in directly and the recorder is never started here. Mind the order of
    // the two flags: paused comes first, the reverse of the data columns.
    finish(tray()._updateMenu(isPaused, isRecording));
    // (A rebuild that was running already runs this one right after it.)
    QTRY_COMPARE(describe(tray().menuItems()).join(u'\n'), menu.join(u'\n'));
    // What the tray shows and a screen reader reads.
    QCOMPARE(describe(facility().menu()).join(u'\n'), withoutKeys(menu).join(u'\n'));
    // Checks the name the service keeps first, then the pixels the tray icon really carries.
    QCOMPARE(tray().iconAsset(), icon);
    QCOMPARE(pixelsOf(facility().trayIcon()->icon()),
             QImage(u":/"_s + icon).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TrayServiceTest::iconAndMenuFollowTheRecorder()
{
    // Set up more than once, as the application does: each change is still handled once.
    finish(tray().init());
    finish(tray().init());
    QCOMPARE(status(), u"Ready to Record"_s);
    // Created after the repeated init() calls, so their own rebuilds are not counted.
    QSignalSpy rebuilt(&tray(), &TrayService::menuUpdated);
    RecorderController *rec = recorder();

    // Holds a function and not a task, because a QCoro task starts running as soon as it is
    // created. The steps would otherwise all begin while the list is being built.
    struct Step
    {
        std::function<QCoro::Task<>()> run;
        QString status;
        QString icon;
    };
    const std::vector<Step> steps{
        {[rec] { return rec->startRecording(); }, u"Recording..."_s, TrayService::kRecordingIcon},
        {[rec] { return rec->pauseRecording(); }, u"Paused"_s, TrayService::kNotRecordingIcon},
        {[rec] { return rec->resumeRecording(); }, u"Recording..."_s, TrayService::kRecordingIcon},
        {[rec] { return rec->discardRecording(); }, u"Ready to Record"_s, TrayService::kNotRecordingIcon},
    };
    int count = 0;
    for (const Step &step : steps) {
        finish(step.run());
        ++count;
        // Each step must add exactly one rebuild, giving 1, 2, 3 and 4. If the repeated init() had
        // connected the recorder several times, the count would run ahead here.
        QTRY_COMPARE(rebuilt.count(), count);
        QCOMPARE(status(), step.status);
        QCOMPARE(tray().iconAsset(), step.icon);
        QCOMPARE(pixelsOf(facility().trayIcon()->icon()),
                 QImage(u":/"_s + step.icon).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // Nothing changed since: no rebuild.
        finish(tray()._refreshTrayState());
        // A refresh with an unchanged state must leave the count where the step put it.
        QCOMPARE(rebuilt.count(), count);
    }
}

void TrayServiceTest::quickChangesEndInTheLastState()
{
    // The pause comes while the menu for the start is still being built: the menu must not
    // stay on "Recording...".
    RecorderController *rec = recorder();
    // The coroutine reads rec from this closure, which therefore has to outlive it. It does, since
    // finish() blocks until the task is done.
    auto start = [rec]() -> QCoro::Task<> {
        co_await rec->startRecording();
        co_await rec->pauseRecording();
    };
    finish(start());
    QTRY_COMPARE(status(), u"Paused"_s);
    QCOMPARE(tray().iconAsset(), TrayService::kNotRecordingIcon);
    // Index 2 is the start or stop item, after the status and the first separator. Paused, it has
    // to offer the stop.
    QCOMPARE(tray().menuItems().at(2).key, std::optional<QString>(u"stop_recording"_s));
}

void TrayServiceTest::secondClickWhileHandlingIsIgnored()
{
    QSignalSpy handled(&tray(), &TrayService::menuItemClickHandled);
    RecorderController *rec = recorder();
    QVERIFY(!rec->isRecording());
    // A QCoro task runs at once up to its first suspension, so the first click is already being
    // handled when the second is made. Awaiting it here would let it finish and take away the
    // overlap.
    auto first = tray().handleMenuItemClick(chosen(u"start_recording"_s));
    auto second = tray().handleMenuItemClick(chosen(u"stop_recording"_s));
    finish(std::move(second));
    finish(std::move(first));
    // The stop arrived while the start was being handled: it was dropped.
    QVERIFY(rec->isRecording());
    // The dropped click must not emit the signal either, so only the start is reported.
    QCOMPARE(handled.count(), 1);
    QCOMPARE(handled.first().first().toString(), u"start_recording"_s);
    // init() left one screen, and there is still just one: the recorder screen has replaced it and
    // was not pushed on top.
    QCOMPARE(Navigator::instance().depth(), 1);
    QCOMPARE(Navigator::instance().top()->screen, u"RecorderScreen"_s);
    QVERIFY(m_window.isVisible());

    // Once the first is done, clicks are taken again.
    finish(tray().handleMenuItemClick(chosen(u"no_such_item"_s)));
    // An unknown key is still reported as handled, which shows that the block was lifted.
    QCOMPARE(handled.count(), 2);
}

// One row for each kind of item that needs a session. "summary3" is the slot that the test fills
// with "Key Points".
void TrayServiceTest::signedOutClickAsksForLogin_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("start") << u"start_recording"_s;
    QTest::newRow("stop") << u"stop_recording"_s;
    QTest::newRow("summary slot") << u"summary3"_s;
    QTest::newRow("format") << u"fmt-points"_s;
}

void TrayServiceTest::signedOutClickAsksForLogin()
{
    QFETCH(QString, key);
    SettingsController *settings = SettingsController::global();
    settings->setSecureList(m_localFormats);
    // Deliberately not the format behind the clicked slot or format item, so a click that wrongly
    // changed the selection would be noticed at the end.
    settings->setSelectedSecure(localFormat(u"To-Do List"_s));
    ShortcutController::global()->updateSummarySlot(u"summary3"_s, localFormat(u"Key Points"_s));
    setSignedIn(false);
    m_fixture.notifications().calls.clear();
    // Makes the stack two deep. A depth of 1 with "LandPage" on top then proves that the stack was
    // replaced.
    Navigator::instance().push(u"RecorderScreen"_s);

    finish(tray().handleMenuItemClick(chosen(key)));
    QTRY_COMPARE(m_fixture.notifications().calls.size(), 1);
    QCOMPARE(m_fixture.notifications().calls.first().summary, u"Login Required"_s);
    QCOMPARE(m_fixture.notifications().calls.first().body, u"Please login."_s);
    QCOMPARE(Navigator::instance().depth(), 1);
    QCOMPARE(Navigator::instance().top()->screen, u"LandPage"_s);
    QVERIFY(m_window.isVisible());
    // Nothing else happened.
    QVERIFY(!recorder()->isRecording());
    // Still "To-Do List", although two of the rows click on "Key Points".
    QCOMPARE(settings->selectedSecureId(), localFormat(u"To-Do List"_s)->idText());
}

void TrayServiceTest::formatItemSendsTheSelection_data()
{
    QTest::addColumn<QString>("selection");
    QTest::newRow("nothing selected") << QString();
    QTest::newRow("text selected") << u"Plan the trip. Book the hotel; pack the bags."_s;
}

void TrayServiceTest::formatItemSendsTheSelection()
{
    QFETCH(QString, selection);
    SettingsController *settings = SettingsController::global();
    // The request goes to the development server, so the clicked format is taken from the list it
    // supplies.
    finish(settings->getTranscriptPromptSecureList());
    std::optional<SecureModel> format;
    for (const SecureModel &candidate : settings->secureList()) {
        if (candidate.titleText() == u"Key Points"_s)
            format = candidate;
    }
    QVERIFY(format);
    // Both selections start empty, so choosing the format is a real change for the settings and
    // for the recorder.
    settings->setSelectedSecure(std::nullopt);
    recorder()->setSelectedFormat(std::nullopt);
    // The recorder lets go of the format once the note is stored: follow what it was given.
    QStringList given;
    QMetaObject::Connection following =
        connect(recorder(), &RecorderController::selectedFormatChanged, this, [&] {
            // A cleared format is noted as an empty string. The list may therefore end with one,
            // and only its first entry is compared below.
            given << (recorder()->selectedFormat() ? recorder()->selectedFormat()->idText() : QString());
        });
    // The slot writes to local variables while the recorder lives on after this function. The
    // guard disconnects it on every way out, including the early return of a failed check.
    auto unfollow = qScopeGuard([&] { disconnect(following); });

    // The frontmost application: a field with the text selected, or nothing at all.
    QLineEdit field;
    if (!selection.isEmpty()) {
        field.setText(selection);
        field.show();
        field.activateWindow();
        // Selecting and clicking have to wait until the field is the active window, or it would
        // not be the frontmost application.
        QVERIFY(QTest::qWaitForWindowActive(&field, 30000));
        field.selectAll();
    }
    // Makes sure that the request found below was caused by this click and not by an earlier one.
    m_server.clearRequests();
    finish(tray().handleMenuItemClick(
        {format->idText(), u"Key Points"_s, TrayMenuItem::Kind::CheckBox, true, false, {}}));

    QCOMPARE(settings->selectedSecureId(), format->idText());
    QVERIFY(!given.isEmpty());
    QCOMPARE(given.first(), format->idText());
    const QJsonObject sent = m_server.lastRequestTo(kTextPath);
    QVERIFY2(!sent.isEmpty(), "no text request was sent");
    const QJsonObject body = sent.value(u"json"_s).toObject();
    // Holds for the empty row too: with nothing selected the request is still sent, with an empty
    // text.
    QCOMPARE(body.value(u"text"_s).toString(), selection);
    QCOMPARE(body.value(u"format"_s).toObject().value(u"_id"_s).toString(), format->idText());
    // Waits for the recorder to finish its work, so that the next row does not begin in the middle
    // of it.
    QTRY_VERIFY(!recorder()->isProcessing());
}

void TrayServiceTest::menuOnTheRealTray_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<int>("steps");        // recorder operations: 0 none, 1 start, 2 start and pause
    QTest::addColumn<QString>("expected"); // the status item
    // The row names become part of the screenshot file names, hence the underscore.
    QTest::newRow("signed_out") << false << 0 << u"Login Required"_s;
    QTest::newRow("idle") << true << 0 << u"Ready to Record"_s;
    QTest::newRow("recording") << true << 1 << u"Recording..."_s;
    QTest::newRow("paused") << true << 2 << u"Paused"_s;
}

void TrayServiceTest::menuOnTheRealTray()
{
    QFETCH(bool, signedIn);
    QFETCH(int, steps);
    QFETCH(QString, expected);
    SettingsController *settings = SettingsController::global();
    settings->setSecureList(m_localFormats);
    settings->setSelectedSecure(localFormat(u"To-Do List"_s));
    ShortcutController *shortcuts = ShortcutController::global();
    for (int n = 0; n <= 9; ++n)
        shortcuts->updateSummarySlot(u"summary"_s + QString::number(n), std::nullopt);
    shortcuts->updateSummarySlot(u"summary3"_s, localFormat(u"Key Points"_s));
    setSignedIn(signedIn);
    finish(tray().init());
    // The steps add up: 1 only starts, while 2 passes both conditions and so starts and then
    // pauses.
    if (steps >= 1)
        finish(recorder()->startRecording());
    if (steps >= 2)
        finish(recorder()->pauseRecording());
    QTRY_COMPARE(status(), expected);

    // The user presses the icon in the tray; the menu opens beside it.
    std::optional<QRect> panel;
    // The panel may be missing or still too narrow at first, so both are polled. The assignment
    // inside the condition keeps the last rectangle for the click.
    QTRY_VERIFY((panel = test::trayPanel()) && panel->width() >= 16);
    // Apart from the press of the row before, or the two would make a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    // Button 1, pressed in the middle of the panel, which is where the icon is expected.
    click(panel->center(), 1);
    QMenu *menu = facility().menu();
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().first()->text(), expected);
    // Pointing at "All Formats" opens the formats, the selected one ticked.
    QAction *formats = nullptr;
    // "All Formats" is recognised by having a submenu, so the search does not depend on its text.
    for (QAction *action : menu->actions()) {
        if (action->menu())
            formats = action;
    }
    QVERIFY(formats);
    // actionGeometry is relative to the menu, while xdotool wants screen coordinates.
    const QPoint at = menu->mapToGlobal(menu->actionGeometry(formats).center());
    QCOMPARE(
        QProcess::execute(u"xdotool"_s, {u"mousemove"_s, QString::number(at.x()), QString::number(at.y())}),
        0);
    QTRY_VERIFY(formats->menu()->isVisible());
    QStringList ticked;
    for (QAction *action : formats->menu()->actions()) {
        if (action->isChecked())
            ticked << action->text();
    }
    // Compares the whole list, so a second ticked format would fail as well as a missing tick.
    QCOMPARE(ticked, QStringList{u"To-Do List"_s});

    const QString dir = qEnvironmentVariable("VOXALY_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QTest::qWait(300); // let the compositor-less X server paint the menu
        QDir().mkpath(dir);
        // The row "paused", for example, is saved as tray_menu_paused.png.
        const QString file =
            QDir(dir).filePath(u"tray_menu_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s);
        // Captures the root window, and with it the tray, the menu and the open submenu in one
        // picture.
        QCOMPARE(QProcess::execute(u"import"_s, {u"-window"_s, u"root"_s, file}), 0);
    }
    menu->hide();
}

// Also creates the QApplication that initTestCase checks for, which QMenu, QLineEdit and
// QSystemTrayIcon need.
QTEST_MAIN(TrayServiceTest)
#include "tst_tray_service.moc"
