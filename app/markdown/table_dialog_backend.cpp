/*
 * Keeps a table dialog in step with its entry on the navigation stack, known by a route id where 0
 * means not open. Closing can start from the dialog, the navigator or the table, and each path
 * clears the id.
 */
#include "table_dialog_backend.h"

#include "navigator.h"
#include "table_controller.h"

namespace voxaly {

TableDialogBackend::TableDialogBackend(QObject *parent) : QObject(parent)
{
    connect(&Navigator::instance(), &Navigator::dialogDismissed, this, [this](int routeId) {
        if (routeId == 0 || routeId != m_routeId)
            return;
        // Off the stack already: only the dialog itself is left to close.
        setRouteId(0);
        Q_EMIT closeRequested();
    });
}

TableDialogBackend::~TableDialogBackend()
{
    // A dialog destroyed while open still gives up its stack entry.
    if (m_routeId != 0)
        Navigator::instance().closeDialog(m_routeId);
}

void TableDialogBackend::setTable(TableController *table)
{
    if (m_table == table)
        return;
    // Otherwise the previous table could still close this dialog.
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    m_table = table;
    if (m_table)
        connect(m_table, &TableController::topDialogCloseRequested, this, &TableDialogBackend::closeIfOnTop);
    Q_EMIT tableChanged();
}

void TableDialogBackend::setRouteId(int routeId)
{
    if (m_routeId == routeId)
        return;
    m_routeId = routeId;
    Q_EMIT routeIdChanged();
}

void TableDialogBackend::opened()
{
    // Without the editor's table it is no dialog of the editor.
    if (m_routeId == 0 && m_table)
        setRouteId(Navigator::instance().openDialog());
}

void TableDialogBackend::closed()
{
    const int routeId = m_routeId;
    if (routeId == 0)
        return;
    // Cleared first, so a dismissal signal for this route finds 0 and is ignored.
    setRouteId(0);
    Navigator::instance().closeDialog(routeId);
}

void TableDialogBackend::closeIfOnTop()
{
    // Several dialogs may listen to one table; only the one on top reacts.
    const Navigator::Route *top = Navigator::instance().top();
    if (m_routeId == 0 || !top || !top->dialog || top->id != m_routeId)
        return;
    closed();
    Q_EMIT closeRequested();
}

} // namespace voxaly
