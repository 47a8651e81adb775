#pragma once

#include <QCoroTask>
#include <QList>
#include <QQmlEngine>
#include <QVariantList>

#include <memory>
#include <optional>

#include "controller.h"
#include "outcome.h"
#include "platform_wording.h"
#include "shortcut_model.h"

namespace voxaly {

class RecorderController;

/// The signed-in user's global shortcuts: stored per user, registered system-wide, and acted
/// on when pressed (or chosen in the tray).
class ShortcutController : public Controller
{
    Q_OBJECT
    /// @brief The bindings in list order, as maps of id, action, label (the key combination),
    /// isSummarySlot and formatId (empty when none is assigned).
    Q_PROPERTY(QVariantList shortcuts READ shortcutsForView NOTIFY shortcutsChanged)
public:
    /// The registered hot keys and the tray act on this very object, so a format assigned to a
    /// slot applies from the next press without registering again.
    using Binding = std::shared_ptr<ShortcutModel>;

    static inline const QString kStoreKey = QStringLiteral("user_shortcuts");

    ShortcutController();
    ~ShortcutController() override;
    /// The registered instance, registered (permanent) and started first when missing.
    static ShortcutController *global();

    const QList<Binding> &shortcuts() const { return m_shortcuts; }
    /// The binding with @p id, or null.
    Binding binding(const QString &id) const;
    std::optional<QString> currentUserId() const { return m_currentUserId; }
    QVariantList shortcutsForView() const;
    /// The keys of binding @p id ("record", "stop", …) as a sentence names them ("Ctrl + Super +
    /// Alt + S"): the user's own binding, the default one while none is loaded.
    QString keysFor(const QString &id, PlatformWording::Form form) const;
    /// The keys of the default binding @p id, for when no bindings are loaded.
    static QString defaultKeysFor(const QString &id, PlatformWording::Form form);

    /// Loads (or creates and stores) the current user's bindings, registers them and refreshes
    /// the tray. Does nothing while no user id is stored.
    QCoro::Task<> initUserShortcuts();
    /// Assigns @p format to the summary slot @p slotId, or clears it; in memory only. A format
    /// held by another slot is refused with a notification.
    void updateSummarySlot(const QString &slotId, std::optional<SecureModel> format);
    /// @brief updateSummarySlot with the catalogue's format @p formatId; empty clears the slot.
    Q_INVOKABLE void assignFormat(const QString &slotId, const QString &formatId);
    /// Appends the summary slots 0–9 that the list lacks (unsaved). True when one was added.
    bool addMissingSummarySlots();
    /// Stores the list, registers it, refreshes the tray and confirms.
    QCoro::Task<> saveAndRegisterShortcuts();
    /// @brief Starts saveAndRegisterShortcuts without waiting for it.
    Q_INVOKABLE void saveChanges();
    /// @brief Starts initUserShortcuts without waiting for it (drops unsaved changes).
    Q_INVOKABLE void reload();

    /// What a press of @p shortcut does: recording, stop, or a summary of the selected text.
    /// @p report is told what it did once that has happened (for a summary: once the selected
    /// text is on its way).
    QCoro::Task<> handleShortcutTriggered(Binding shortcut, OutcomeReport report = {});

    bool _loadUserShortcuts();

Q_SIGNALS:
    void shortcutsChanged();
    /// The record shortcut was pressed: the recorder is about to start, pause or resume.
    void recordShortcutUsed();

protected:
    void onStart() override;
    void onStop() override;

private:
    /// One registration pass over the list as it is now.
    QCoro::Task<> _registerAllShortcuts();
    void _createDefaultShortcuts();
    QCoro::Task<> _saveUserShortcuts();
    QCoro::Task<> _handleRecordingShortcut(Binding shortcut, OutcomeReport report);
    QCoro::Task<> _handleSummaryShortcut(Binding shortcut, OutcomeReport report);
    void saveUserShortcutsNow();
    /// The record keys in force as a sentence names them ("⌘ + ⌥ + R", "Ctrl + Super + Alt + R").
    QString recordKeys() const;

    RecorderController *m_recorder = nullptr;
    QList<Binding> m_shortcuts;
    std::optional<QString> m_currentUserId;
    // Counts the loads started: one that a later load overtook leaves the bindings to it.
    quint64 m_loads = 0;
    // Said once a run: the desktop's lack of shortcuts does not change between passes.
    bool m_toldUnavailable = false;
    // Combinations already reported as refused, so that the pass each recorder change runs
    // does not report them again.
    QSet<QString> m_toldRefused;
};

/// QML's ShortcutController: the registered instance, never one of QML's own making.
struct ShortcutControllerInQml
{
    Q_GADGET
    QML_FOREIGN(voxaly::ShortcutController)
    QML_NAMED_ELEMENT(ShortcutController)
    QML_SINGLETON
public:
    static ShortcutController *create(QQmlEngine *, QJSEngine *)
    {
        return qmlSingleton(ShortcutController::global());
    }
};

} // namespace voxaly
