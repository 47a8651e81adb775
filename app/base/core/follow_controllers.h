#pragma once

#include <QObject>

#include "controller_registry.h"

namespace voxaly {

/// Hands @p attach every controller of type T the registry starts while @p context lives, and
/// the one it has started already: controllers come and go with screens, so whoever follows
/// their events cannot connect once at start.
template<class T, class Attach> void followControllers(QObject *context, Attach attach)
{
    ControllerRegistry &registry = ControllerRegistry::instance();
    QObject::connect(&registry, &ControllerRegistry::starting, context,
                     [attach](const QByteArray &, Controller *controller) {
                         if (auto *typed = qobject_cast<T *>(controller))
                             attach(typed);
                     });
    if (registry.isStarted<T>())
        attach(registry.find<T>());
}

} // namespace voxaly
