/*
 * Brings the application's window forward with the screen the tray service asks for, and opens the
 * recorder screen when the record shortcut reports its use. The tray connection is made once in
 * the constructor; the shortcut connection is made in attach(), for a controller that
 * followControllers() hands over.
 */
#include "shortcuts_presenter.h"

#include <exception>

#include "follow_controllers.h"
#include "logging.h"
#include "navigator.h"
#include "shortcut_controller.h"
#include "task.h"
#include "tray_service.h"
#include "window_facility.h"

using namespace Qt::StringLiterals;

namespace voxaly {

ShortcutsPresenter::ShortcutsPresenter(QObject *parent) : QObject(parent)
{
    connect(&TrayService::instance(), &TrayService::screenWanted, this, &ShortcutsPresenter::showAppWith);
    followControllers<ShortcutController>(this, [this](ShortcutController *shortcuts) { attach(shortcuts); });
}

void ShortcutsPresenter::attach(ShortcutController *shortcuts)
{
    connect(shortcuts, &ShortcutController::recordShortcutUsed, this,
            [] { Navigator::instance().push(u"RecorderScreen"_s); });
}

void ShortcutsPresenter::showAppWith(const QString &screen)
{
    try {
        WindowFacility &window = WindowFacility::instance();
        if (!window.isVisible())
            detach(window.show());
        detach(window.focus());
    } catch (const std::exception &e) {
        // Before the window exists there is nothing to show; the navigation below still holds.
        qCInfo(lcCore).noquote() << u"TrayService: no window to show: "_s + QString::fromUtf8(e.what());
    }
    // Unlike the push in attach(), this replaces the stack, so no earlier screen is left to return
    // to.
    Navigator::instance().replaceAll(screen);
}

} // namespace voxaly
