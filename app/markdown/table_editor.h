#pragma once

#include <QObject>
#include <QQmlEngine>

namespace voxaly {

class TableController;

/// QML's way to the table editor's controller. Each opening of the editor has a controller of its
/// own (TableController::global()), so that controller cannot be a singleton itself.
class TableEditor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    /// @brief The controller of the editor on top.
    Q_INVOKABLE voxaly::TableController *controller() const;
};

} // namespace voxaly
