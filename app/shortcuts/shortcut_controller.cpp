/*
 * Turns stored key bindings into system-wide hot keys and carries out what a press asks for.
 * initUserShortcuts reads the user id, fills m_shortcuts from the store or the defaults, registers
 * the bindings and refreshes the tray; a new user id or a restore runs it again. A press goes
 * through handleShortcutTriggered, which checks the session token and passes on to the recorder or
 * to a summary of the selected text. Edits stay in memory until saveAndRegisterShortcuts. The work
 * runs in detached coroutines, so QPointers tell after a wait whether an object still exists.
 */
#include "shortcut_controller.h"

#include "take_out_controller.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUuid>

#include <exception>

#include "controller_registry.h"
#include "default_shortcuts.h"
#include "hot_key_facility.h"
#include "logging.h"
#include "navigator.h"
#include "notification_service.h"
#include "platform_wording.h"
#include "preference_store.h"
#include "preferences_util.h"
#include "recorder_controller.h"
#include "selected_text.h"
#include "settings_controller.h"
#include "shortcut_words.h"
#include "stored_shortcuts.h"
#include "task.h"
#include "tray_service.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
void notify(const QString &title, const QString &body)
{
    detach(NotificationService::showNotification(title, body));
}

// How the desktop's keyboard settings can start this program: by name when that finds it.
QString programCommand()
{
    const QString path = QCoreApplication::applicationFilePath();
    const QString name = QFileInfo(path).fileName();
    // Canonical paths resolve symbolic links, so a link on the search path that leads to this
    // program counts as a match. If the name is not found, or belongs to another program, the two
    // paths differ and the full path is returned.
    if (!name.isEmpty() && QFileInfo(QStandardPaths::findExecutable(name)).canonicalFilePath() ==
                               QFileInfo(path).canonicalFilePath())
        return name;
    return path;
}

// What a desktop lists the shortcut as.
HotKeyPurpose purposeOf(const ShortcutModel &binding)
{
    QString description = binding.action;
    // A slot on key 3 with the action "Meeting" is listed as "Summary 3: Meeting", and as "Summary
    // 3" while no format is assigned. Other bindings are listed by their action alone.
    if (binding.isSummarySlot) {
        const QString slot = u"Summary "_s + QString(QChar(binding.key));
        description = description.isEmpty() ? slot : slot + u": "_s + description;
    }
    return HotKeyPurpose{binding.id, description};
}

QString keysOf(const ShortcutModel &binding, PlatformWording::Form form)
{
    // A trigger reported for this binding wins over the stored combination, because the desktop
    // may have chosen other keys than the ones asked for.
    if (const QString trigger = HotKeyTriggers::instance().of(binding.id); !trigger.isEmpty())
        return trigger;
    return PlatformWording::instance().keyCombination(binding.modifiers,
                                                      ShortcutModel::_keyLabel(binding.key), form);
}
} // namespace

ShortcutController::ShortcutController()
{
    // Set before onStart runs, which connects to this object's signals.
    m_recorder = RecorderController::global();
    SettingsController::global();
}

ShortcutController::~ShortcutController()
{
    ShortcutWords::remove(this);
}

ShortcutController *ShortcutController::global()
{
    return ControllerRegistry::instance().ensure<ShortcutController>(true);
}

void ShortcutController::onStart()
{
    // Whoever names the keys (the recorder's notifications) names the user's own from now on.
    ShortcutWords::install(
        this, [this](const QString &id, PlatformWording::Form form) { return keysFor(id, form); });
    detach(initUserShortcuts());
    // A change of recorder state runs a whole pass: the hot keys are all dropped and then
    // registered again from the current list.
    connect(m_recorder, &RecorderController::isRecordingChanged, this,
            [this] { detach(_registerAllShortcuts()); });
    connect(m_recorder, &RecorderController::isPausedChanged, this,
            [this] { detach(_registerAllShortcuts()); });
    // The id stored at sign-in is a stand-in until the profile names the user; bindings kept
    // under the stand-in would be shared by everyone who signs in on this computer.
    connect(&UserIdNotifier::instance(), &UserIdNotifier::userIdChanged, this,
            [this] { detach(initUserShortcuts()); });
    // Bindings brought back by a restore take effect at once.
    connect(TakeOutController::global(), &TakeOutController::shortcutsRestored, this,
            [this] { detach(initUserShortcuts()); });
    // Where the desktop chooses the keys, every text that names them follows its choice.
    connect(&HotKeyTriggers::instance(), &HotKeyTriggers::changed, this, [this] {
        Q_EMIT shortcutsChanged();
        detach(TrayService::instance().init());
    });
    // A portal that starts late (at login) gets the shortcuts it missed.
    connect(&HotKeyTriggers::instance(), &HotKeyTriggers::desktopChanged, this, [this] {
        // While no user id is known the pass is skipped; initUserShortcuts runs its own once it
        // has one.
        if (m_currentUserId)
            detach(_registerAllShortcuts());
    });
}

void ShortcutController::onStop()
{
    ShortcutWords::remove(this);
    detach(HotKeyFacility::instance().unregisterAll());
}

ShortcutController::Binding ShortcutController::binding(const QString &id) const
{
    for (const Binding &b : m_shortcuts) {
        if (b->id == id)
            return b;
    }
    return nullptr;
}

QString ShortcutController::keysFor(const QString &id, PlatformWording::Form form) const
{
    if (const Binding b = binding(id))
        return keysOf(*b, form);
    // Reached before the first load has filled the list, and for an id that the list does not
    // hold.
    return defaultKeysFor(id, form);
}

QString ShortcutController::defaultKeysFor(const QString &id, PlatformWording::Form form)
{
    return ShortcutWords::defaultOf(id, form);
}

QString ShortcutController::recordKeys() const
{
    // A user's stored binding may differ from today's default: name the user's own.
    return keysFor(u"record"_s, PlatformWording::Form::Sign);
}

QVariantList ShortcutController::shortcutsForView() const
{
    QVariantList list;
    list.reserve(m_shortcuts.size());
    for (const Binding &b : m_shortcuts) {
        list << QVariantMap{{u"id"_s, b->id},
                            {u"action"_s, b->action},
                            {u"label"_s, b->humanLabel()},
                            {u"isSummarySlot"_s, b->isSummarySlot},
                            {u"formatId"_s, b->format ? b->format->idText() : QString()}};
    }
    return list;
}

// ---- loading, storing, registering ----

QCoro::Task<> ShortcutController::initUserShortcuts()
{
    QPointer<ShortcutController> self(this);
    // Each load remembers its own number. If a second one starts while the first waits for the
    // user id, m_loads is 2 and the first, holding 1, stops without touching the bindings. The
    // check is repeated after registration so that an overtaken load does not refresh the tray.
    const quint64 load = ++m_loads;
    const std::optional<QString> userId = co_await PreferencesUtil::getUserId();
    if (!self || load != m_loads)
        co_return;
    m_currentUserId = userId;
    if (!userId)
        co_return;
    // A fresh load may bring another user's keys, so refusals are reported anew.
    m_toldRefused.clear();
    // False covers both a user with nothing stored and stored text that could not be read; either
    // way the defaults take over and are handed to the store.
    if (!_loadUserShortcuts())
        _createDefaultShortcuts();
    co_await _registerAllShortcuts();
    if (!self || load != m_loads)
        co_return;
    co_await TrayService::instance().init();
}

bool ShortcutController::_loadUserShortcuts()
{
    if (!m_currentUserId)
        return false;
    try {
        const std::optional<QList<ShortcutModel>> stored =
            StoredShortcuts::bindingsOf(PreferenceStore::getString(kStoreKey), *m_currentUserId);
        if (!stored)
            return false;
        QList<Binding> loaded;
        for (const ShortcutModel &binding : *stored)
            loaded << std::make_shared<ShortcutModel>(binding);
        // The list is replaced only after the stored text has been read in full, so an exception
        // leaves the previous bindings in place. The loaded bindings are new objects: hot keys
        // registered earlier keep acting on the old ones until the next registration pass.
        m_shortcuts = std::move(loaded);
    } catch (const std::exception &e) {
        qCInfo(lcCore) << "Stored shortcuts unreadable, using the defaults:" << e.what();
        return false;
    }
    Q_EMIT shortcutsChanged();
    return true;
}

void ShortcutController::_createDefaultShortcuts()
{
    m_shortcuts.clear();
    for (const ShortcutModel &b : DefaultShortcuts::bindings(PlatformWording::currentPlatform()))
        m_shortcuts << std::make_shared<ShortcutModel>(b);
    // Announced before saving, so views show the defaults even if the store refuses them.
    Q_EMIT shortcutsChanged();
    saveUserShortcutsNow();
}

QCoro::Task<> ShortcutController::_saveUserShortcuts()
{
    saveUserShortcutsNow();
    co_return;
}

void ShortcutController::saveUserShortcutsNow()
{
    if (!m_currentUserId)
        return;
    QList<ShortcutModel> bindings;
    for (const Binding &b : std::as_const(m_shortcuts))
        bindings << *b;
    // One preference key holds the bindings of several users, so the existing text is passed in
    // along with the user id instead of being replaced by this user's list alone.
    const QString stored =
        StoredShortcuts::withBindings(PreferenceStore::getString(kStoreKey), *m_currentUserId, bindings);
    if (!PreferenceStore::setString(kStoreKey, stored))
        qCWarning(lcCore) << "The shortcuts could not be stored";
}

QCoro::Task<> ShortcutController::_registerAllShortcuts()
{
    QPointer<ShortcutController> self(this);
    auto &hotKeys = HotKeyFacility::instance();
    // The old hot keys go first, since the pass below registers each binding again under a new
    // identifier. A failure here is only logged and the pass goes on.
    try {
        co_await hotKeys.unregisterAll();
    } catch (const std::exception &e) {
        qCInfo(lcCore) << "Unregistering the shortcuts failed:" << e.what();
    }
    const bool available = co_await hotKeys.isAvailable();
    if (!self)
        co_return;
    if (!available) {
        // One notice for the whole desktop, rather than one per shortcut and pass.
        if (!m_toldUnavailable) {
            m_toldUnavailable = true;
            const QString program = programCommand();
            notify(u"Shortcuts Unavailable"_s,
                   u"This desktop gives applications no system-wide shortcuts. Bind keys to “"_s + program +
                       u" --record”, “"_s + program + u" --stop” and “"_s + program +
                       u" --summary N” in its keyboard settings instead."_s);
        }
        co_return;
    }
    // Works on a copy because a load or an edit may change m_shortcuts during the waits below,
    // which would invalidate the loop's iterators. The shared pointers keep the bindings alive
    // meanwhile.
    const QList<Binding> bindings = m_shortcuts;
    for (const Binding &b : bindings) {
        if (!self)
            co_return;
        const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The callback holds the binding itself, so a press uses the format assigned at that
        // moment, and holds the controller weakly, so a press after its destruction does nothing.
        std::function<void()> onKeyDown = [self, b] {
            if (self)
                detach(self->handleShortcutTriggered(b));
        };
        const HotKey hotKey = b->hotKey();
        const HotKeyPurpose purpose = purposeOf(*b);
        // Caught per binding: a combination that is refused does not keep the remaining ones from
        // being registered.
        try {
            co_await hotKeys.registerHotKey(identifier, hotKey, purpose, std::move(onKeyDown));
        } catch (const std::exception &e) {
            if (!self)
                co_return;
            const QString label = b->humanLabel();
            qCWarning(lcCore).noquote() << "Could not register" << label << ":" << e.what();
            // Remembered by key combination and not by id, so a binding moved to other keys that
            // are refused too is reported again.
            if (!m_toldRefused.contains(label)) {
                m_toldRefused.insert(label);
                notify(u"Shortcut Registration Error"_s, u"Failed to register "_s + label + u"."_s);
            }
        }
    }
}

// ---- editing ----

void ShortcutController::updateSummarySlot(const QString &slotId, std::optional<SecureModel> format)
{
    const Binding slot = binding(slotId);
    if (!slot)
        return;
    // Clearing removes the format and its title but keeps the slot and its keys. A press then ends
    // in the notice that no format is assigned.
    if (!format) {
        slot->format.reset();
        slot->action.clear();
        Q_EMIT shortcutsChanged();
        return;
    }
    // If summary3 holds a format, assigning the same one to summary5 is refused and both slots
    // stay as they were. The slot being edited is left out of the comparison, so giving it its own
    // format again is accepted.
    for (const Binding &other : std::as_const(m_shortcuts)) {
        if (other->id != slotId && other->isSummarySlot && other->format && other->format->id == format->id) {
            notify(u"Duplicate Format Detected"_s, u"‘"_s + format->titleText() +
                                                       u"’ is already assigned to "_s + other->humanLabel() +
                                                       u". Each format can only have one hotkey."_s);
            return;
        }
    }
    // The title is copied before the format is moved into the slot; after the move, format must
    // not be read.
    slot->action = format->titleText();
    slot->format = std::move(format);
    Q_EMIT shortcutsChanged();
    notify(u"Shortcut Updated (Unsaved)"_s, u"‘"_s + slot->action + u"’ assigned to "_s + slot->humanLabel() +
                                                u". Don’t forget to tap ‘Save Changes’."_s);
}

void ShortcutController::assignFormat(const QString &slotId, const QString &formatId)
{
    if (formatId.isEmpty()) {
        updateSummarySlot(slotId, std::nullopt);
        return;
    }
    // An id that the catalogue does not hold leaves the slot unchanged.
    for (const SecureModel &format : SettingsController::global()->secureList()) {
        if (format.idText() == formatId) {
            updateSummarySlot(slotId, format);
            return;
        }
    }
}

bool ShortcutController::addMissingSummarySlots()
{
    bool added = false;
    // A list that holds summary0 to summary6 gains summary7, summary8 and summary9 at its end.
    // Slots already present keep their position, keys and format.
    for (int n = 0; n <= 9; ++n) {
        const QString id = u"summary"_s + QString::number(n);
        if (binding(id))
            continue;
        m_shortcuts << std::make_shared<ShortcutModel>(
            DefaultShortcuts::summarySlot(n, PlatformWording::currentPlatform()));
        added = true;
    }
    if (added)
        Q_EMIT shortcutsChanged();
    return added;
}

QCoro::Task<> ShortcutController::saveAndRegisterShortcuts()
{
    QPointer<ShortcutController> self(this);
    m_toldRefused.clear(); // the user asked for these keys just now
    co_await _saveUserShortcuts();
    if (!self)
        co_return;
    // The bindings are handed to the store before this pass, so refused hot keys do not cost the
    // user the edits.
    co_await _registerAllShortcuts();
    if (!self)
        co_return;
    co_await TrayService::instance().init();
    notify(u"Shortcuts Saved"_s, u"All shortcuts have been successfully saved and registered."_s);
}

void ShortcutController::saveChanges()
{
    detach(saveAndRegisterShortcuts());
}

void ShortcutController::reload()
{
    detach(initUserShortcuts());
}

// ---- actions ----

QCoro::Task<> ShortcutController::handleShortcutTriggered(Binding shortcut, OutcomeReport report)
{
    if (!shortcut) {
        report.failed(u"There is no such shortcut."_s);
        co_return;
    }
    QPointer<ShortcutController> self(this);
    const std::optional<QString> token = co_await PreferencesUtil::getUserToken();
    if (!self)
        co_return;
    // The token is read on each press, as the session can end while the hot keys stay registered.
    // An empty token counts as signed out.
    if (!token || token->isEmpty()) {
        notify(u"Authentication Error"_s, u"Session expired. Please log in again."_s);
        report.failed(u"Not signed in: sign in to Voxaly Desktop Companion first."_s);
        co_return;
    }
    // Exceptions from either handler end here, since a press runs detached with nobody waiting for
    // it. The handlers receive their own copy of report, so this one can still be used after they
    // have moved theirs away.
    try {
        if (shortcut->isSummarySlot)
            co_await _handleSummaryShortcut(shortcut, report);
        else
            co_await _handleRecordingShortcut(shortcut, report);
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << "Shortcut" << shortcut->humanLabel() << "failed:" << e.what();
        notify(u"Shortcut Execution Error"_s, u"Failed to execute "_s + shortcut->humanLabel());
        report.failed(u"Failed to execute "_s + shortcut->humanLabel().trimmed() + u": "_s + errorText(e));
    }
}

QCoro::Task<> ShortcutController::_handleRecordingShortcut(Binding shortcut, OutcomeReport report)
{
    QPointer<RecorderController> recorder(m_recorder);
    if (shortcut->id == u"record"_s) {
        Q_EMIT recordShortcutUsed();
        if (!recorder) {
            report.failed(u"The recorder is not running."_s);
            co_return;
        }
        // One key steps through three states: idle starts a recording, recording pauses it, and
        // paused resumes it. Ending a recording is left to the stop binding.
        if (recorder->isRecording()) {
            if (recorder->isPaused())
                co_await recorder->resumeRecording(std::move(report));
            else
                co_await recorder->pauseRecording(std::move(report));
        } else {
            co_await recorder->startRecording(std::move(report));
        }
    } else if (shortcut->id == u"stop"_s) {
        if (recorder && recorder->isRecording()) {
            co_await recorder->stopRecording(std::move(report));
        } else {
            notify(u"No Active Recording"_s, u"Press "_s + recordKeys() + u" to Start Recording"_s);
            report.failed(u"No recording is running."_s);
        }
    } else {
        // Reached by a binding that is neither a summary slot nor one of the two ids above; only
        // the report hears of it.
        report.failed(u"There is no shortcut "_s + shortcut->id + u"."_s);
    }
}

QCoro::Task<> ShortcutController::_handleSummaryShortcut(Binding shortcut, OutcomeReport report)
{
    // Checked before the selection is captured, so an unassigned slot leaves the clipboard and the
    // recorder's chosen format alone.
    if (!shortcut->format) {
        notify(u"Shortcut Error"_s, u"No summary format assigned — "_s + shortcut->humanLabel());
        report.failed(u"No format is assigned to "_s + shortcut->humanLabel().trimmed() +
                      u". Choose one in Settings, Shortcuts."_s);
        co_return;
    }
    QPointer<RecorderController> recorder(m_recorder);
    recorder->setSelectedFormat(shortcut->format);
    Q_EMIT recorder->selectedFormatChanged();
    const SelectedText selection = co_await SelectedText::capture();
    if (!recorder)
        co_return;
    if (selection.text.isEmpty()) {
        notify(u"No Text Selected"_s, shortcut->humanLabel());
        report.failed(u"No text is selected: select some, then try again."_s);
        co_return;
    }
    // Reported before the summary is awaited, so a caller waiting for the outcome is answered
    // without sitting through the whole summary.
    report.succeeded(u"Summarising the selected text with ‘"_s + shortcut->action + u"’."_s);
    // Only the text is passed here; the format was given to the recorder through setSelectedFormat
    // above.
    co_await recorder->transcriptExtensionFormat(selection.text);
    // A summary that did not reach the clipboard leaves the copied selection there: the user's
    // own clipboard comes back.
    selection.restoreIfUnchanged();
}

} // namespace voxaly
