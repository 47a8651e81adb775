#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

#include "shortcut_format_model.h"
#include "shortcut_slot_model.h"

namespace voxaly {

/// The shortcuts screen's logic: its opening (the catalogue, then the stored list again), the
/// summary slots it always shows all ten of, and its two ways out.
class ShortcutsScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// @brief The summary slots, sorted by id.
    Q_PROPERTY(voxaly::ShortcutSlotModel *summarySlots READ summarySlots CONSTANT)
    /// @brief The entries every slot's drop-down offers: the catalogue, with who holds what.
    Q_PROPERTY(voxaly::ShortcutFormatModel *formats READ formats CONSTANT)
    /// @brief The record and stop bindings as maps of action and label; empty unless both exist.
    Q_PROPERTY(QVariantList defaultBindings READ defaultBindings NOTIFY defaultBindingsChanged)
    /// @brief The catalogue has been loaded and the stored list read again since the screen
    /// opened.
    Q_PROPERTY(bool opened READ opened NOTIFY openedChanged)
public:
    explicit ShortcutsScreenState(QObject *parent = nullptr);

    ShortcutSlotModel *summarySlots() const { return m_slots; }
    ShortcutFormatModel *formats() const { return m_formats; }
    QVariantList defaultBindings() const { return m_defaultBindings; }
    bool opened() const { return m_opened; }

    /// @brief Starts the opening once; called after the first frame.
    Q_INVOKABLE void firstFrameDrawn();
    /// Loads the catalogue, then reads the stored list again (dropping unsaved changes).
    QCoro::Task<> open();
    /// @brief Assigns the drop-down entry @p formatRow to the slot @p slotId (a format held by
    /// another slot is refused with a notification).
    Q_INVOKABLE void choose(const QString &slotId, int formatRow);
    /// @brief Leaves the screen; changes stay in memory, unsaved.
    Q_INVOKABLE void leave();
    /// @brief Leaves the screen, then stores, registers and confirms the list.
    Q_INVOKABLE void saveChanges();

Q_SIGNALS:
    void defaultBindingsChanged();
    void openedChanged();

private:
    void ensureAllSummarySlots();
    void followDefaults();

    ShortcutController *m_shortcuts = nullptr;
    SettingsController *m_settings = nullptr;
    ShortcutSlotModel *m_slots = nullptr;
    ShortcutFormatModel *m_formats = nullptr;
    QVariantList m_defaultBindings;
    bool m_openStarted = false;
    bool m_opened = false;
};

} // namespace voxaly
