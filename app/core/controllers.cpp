#include "core/controllers.h"

#include "core/controller_registry.h"

namespace voxaly {

Controllers &Controllers::instance()
{
    static Controllers *controllers = new Controllers;
    return *controllers;
}

Controllers *Controllers::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

ThemeController *Controllers::theme() const
{
    return ThemeController::global();
}

SettingsController *Controllers::settings() const
{
    return SettingsController::global();
}

NoteController *Controllers::notes() const
{
    return NoteController::global();
}

SoundController *Controllers::sound() const
{
    return SoundController::global();
}

TableController *Controllers::table() const
{
    return ControllerRegistry::instance().ensure<TableController>();
}

RecorderController *Controllers::recorder() const
{
    return ControllerRegistry::instance().ensure<RecorderController>(true);
}

ShortcutController *Controllers::shortcuts() const
{
    return ShortcutController::global();
}

PendingRecordingController *Controllers::pendingRecordings() const
{
    return PendingRecordingController::global();
}

} // namespace voxaly
