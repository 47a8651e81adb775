#pragma once

#include <QObject>
#include <QQmlEngine>

#include "controller/theme_controller.h"

namespace voxaly {

/// QML's way to the registered controllers. Each property looks the controller up in the
/// registry, registering it first when it is missing.
class Controllers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief The appearance and language controller.
    Q_PROPERTY(voxaly::ThemeController *theme READ theme CONSTANT)
public:
    static Controllers &instance();
    static Controllers *create(QQmlEngine *, QJSEngine *);

    ThemeController *theme() const;

private:
    Controllers() = default;
};

} // namespace voxaly
