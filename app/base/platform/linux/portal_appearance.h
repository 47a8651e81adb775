#pragma once

#include <QDBusMessage>
#include <QDBusServiceWatcher>

#include "appearance_facility.h"

namespace voxaly {

/// The colour scheme of the desktop portal's settings (`org.freedesktop.appearance`
/// `color-scheme` of `org.freedesktop.portal.Settings` on the session bus), followed through
/// its `SettingChanged` signal. A portal that starts after us is read as it comes.
class PortalAppearance : public AppearanceFacility
{
    Q_OBJECT
public:
    PortalAppearance();

    QCoro::Task<std::optional<ColorScheme>> colorScheme() override;

    /// The scheme that the portal's value @p value stands for: 1 dark, 2 light, else none.
    static ColorScheme schemeOf(uint value);

private Q_SLOTS:
    // Takes the whole message: with Qt 6.4 a slot with a QDBusVariant parameter could not be
    // connected to the signal (connect returned false).
    void onSettingChanged(const QDBusMessage &message);

private:
    QCoro::Task<> announceCurrent();

    QDBusServiceWatcher m_watcher;
};

} // namespace voxaly
