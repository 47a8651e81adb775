#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "facility_holder.h"

namespace voxaly {

/// One entry of the tray menu.
struct TrayMenuItem
{
    enum class Kind { Normal, Separator, CheckBox, Submenu };

    std::optional<QString> key; ///< reported when the item is chosen; none for separators and submenus
    QString label;
    Kind kind = Kind::Normal;
    bool enabled = true;
    bool ticked = false;             ///< check boxes only
    std::vector<TrayMenuItem> items; ///< submenus only

    static TrayMenuItem separator() { return {std::nullopt, {}, Kind::Separator, true, false, {}}; }

    bool operator==(const TrayMenuItem &other) const = default;
};

/// Receives what the user does with the tray icon.
class TrayListener
{
public:
    virtual ~TrayListener() = default;
    virtual void onTrayIconMouseDown() {}
    virtual void onTrayMenuItemClick(TrayMenuItem item) { Q_UNUSED(item) }
};

/// The icon could not be shown, or the platform has no tray to put it in.
class TrayError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The application's icon in the system tray (the menu bar on macOS) and its menu.
class TrayFacility
{
public:
    virtual ~TrayFacility() = default;

    /// The installed backend; the platform's own one is created on first use.
    static TrayFacility &instance();
    /// Replaces the backend; for other platforms.
    static void install(std::unique_ptr<TrayFacility> facility);

    /// Shows the icon read from the image file at @p path. Throws TrayError when it cannot.
    virtual QCoro::Task<> setIcon(QString path) = 0;
    /// Replaces the menu.
    virtual QCoro::Task<> setContextMenu(std::vector<TrayMenuItem> items) = 0;
    /// Opens the menu at the icon without bringing the application to the front.
    virtual QCoro::Task<> popUpContextMenu() = 0;
    /// Removes the icon and its menu from the tray.
    virtual QCoro::Task<> destroy() = 0;

    /// The one receiver of icon presses and menu choices; null stops reporting. Setting the
    /// same listener again changes nothing, so nothing is ever reported twice.
    void setListener(TrayListener *listener) { m_listener = listener; }
    TrayListener *listener() const { return m_listener; }

private:
    TrayListener *m_listener = nullptr;
};

extern template class FacilityHolder<TrayFacility>;

} // namespace voxaly
