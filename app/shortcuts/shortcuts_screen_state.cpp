/*
 * Drives the shortcuts screen: adds missing summary slots, owns the two list models and mirrors
 * the record and stop bindings. The constructor builds from what the controllers already hold;
 * after the first frame, open() loads the catalogue and then the stored list. Edits go straight to
 * the shortcut controller, and saveChanges() has them stored.
 */
#include "shortcuts_screen_state.h"

#include <QPointer>

#include "navigator.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

ShortcutsScreenState::ShortcutsScreenState(QObject *parent)
    : QObject(parent), m_shortcuts(ShortcutController::global()), m_settings(SettingsController::global())
{
    // Connected before the models: whenever the list changes, the missing slots are back before
    // any view of the screen reads it.
    connect(m_shortcuts, &ShortcutController::shortcutsChanged, this,
            &ShortcutsScreenState::ensureAllSummarySlots);
    ensureAllSummarySlots();
    m_slots = new ShortcutSlotModel(m_shortcuts, m_settings, this);
    m_formats = new ShortcutFormatModel(m_shortcuts, m_settings, this);
    connect(m_shortcuts, &ShortcutController::shortcutsChanged, this, &ShortcutsScreenState::followDefaults);
    followDefaults();
}

void ShortcutsScreenState::ensureAllSummarySlots()
{
    m_shortcuts->addMissingSummarySlots();
}

void ShortcutsScreenState::followDefaults()
{
    QVariantList bindings;
    const ShortcutController::Binding record = m_shortcuts->binding(u"record"_s);
    const ShortcutController::Binding stop = m_shortcuts->binding(u"stop"_s);
    if (record && stop) {
        for (const ShortcutController::Binding &binding : {record, stop})
            bindings << QVariantMap{{u"action"_s, binding->action}, {u"label"_s, binding->humanLabel()}};
    }
    // Runs on every change of the shortcut list, so edits that touch neither binding end here
    // without a signal.
    if (bindings == m_defaultBindings)
        return;
    m_defaultBindings = std::move(bindings);
    Q_EMIT defaultBindingsChanged();
}

void ShortcutsScreenState::firstFrameDrawn()
{
    if (m_openStarted)
        return;
    m_openStarted = true;
    detach(open());
}

QCoro::Task<> ShortcutsScreenState::open()
{
    // The screen can be destroyed while a load is awaited. The pointer lives in the coroutine's
    // frame and is tested after each wait, before any member is touched.
    QPointer<ShortcutsScreenState> self(this);
    auto catalogue = m_settings->getTranscriptPromptSecureList();
    co_await catalogue;
    if (!self)
        co_return;
    auto reload = m_shortcuts->initUserShortcuts();
    co_await reload;
    if (!self)
        co_return;
    m_opened = true;
    Q_EMIT openedChanged();
}

void ShortcutsScreenState::choose(const QString &slotId, int formatRow)
{
    // A row outside the model, such as -1, gives an invalid index, whose data is empty and so
    // yields an empty id.
    const QString formatId = m_formats->index(formatRow).data(ShortcutFormatModel::FormatIdRole).toString();
    // An empty id would clear the slot: a row that is not there chooses nothing.
    if (formatId.isEmpty())
        return;
    m_shortcuts->assignFormat(slotId, formatId);
}

void ShortcutsScreenState::leave()
{
    Navigator::instance().popScreen();
}

void ShortcutsScreenState::saveChanges()
{
    // The screen is popped before saving starts, so closing it does not wait for the result.
    leave();
    detach(m_shortcuts->saveAndRegisterShortcuts());
}

} // namespace voxaly
