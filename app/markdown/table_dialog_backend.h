#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace voxaly {

class TableController;

/// The navigation side of one dialog of the table editor: while the dialog is open it is the
/// top of the navigation stack, and it closes when the editor's table asks for its top dialog
/// to close or the navigator dismisses it. The dialog's QML makes one.
class TableDialogBackend : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// @brief The editor's table, whose removals close the dialog on top.
    Q_PROPERTY(voxaly::TableController *table READ table WRITE setTable NOTIFY tableChanged)
    /// @brief The dialog's route while it is open; 0 otherwise.
    Q_PROPERTY(int routeId READ routeId NOTIFY routeIdChanged)
public:
    explicit TableDialogBackend(QObject *parent = nullptr);
    /// A dialog that goes while open leaves no route on the stack.
    ~TableDialogBackend() override;

    TableController *table() const { return m_table; }
    void setTable(TableController *table);
    int routeId() const { return m_routeId; }

    /// @brief The dialog has opened: it becomes the top of the navigation stack.
    Q_INVOKABLE void opened();
    /// @brief The dialog has closed: its route leaves the stack.
    Q_INVOKABLE void closed();

Q_SIGNALS:
    void tableChanged();
    void routeIdChanged();
    /// The dialog is to close.
    void closeRequested();

private:
    void setRouteId(int routeId);
    void closeIfOnTop();

    QPointer<TableController> m_table;
    int m_routeId = 0;
};

} // namespace voxaly
