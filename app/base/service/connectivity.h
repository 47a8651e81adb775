#pragma once

#include <QCoroTask>
#include <QList>
#include <QUrl>

#include <functional>

namespace voxaly {

/// The connectivity probe: which kinds of network connection are active.
class Connectivity
{
public:
    enum class Kind { Wifi, Ethernet, Mobile, Vpn, Bluetooth, Other, None };

    /// The active connection kinds; `None` alone when the machine is offline.
    /// Throws when the platform cannot tell.
    static QCoro::Task<QList<Kind>> checkConnectivity();

    /// Whether @p url names this machine, which is reachable without any network.
    static bool isLoopback(const QUrl &url);
};

} // namespace voxaly
