/*
 * Reads the machine's interface list to tell which kinds of connection are up, and recognises URLs
 * that point at the machine itself. Nothing is sent: a reported kind means an interface is up,
 * running and has an address, not that the internet answers. checkConnectivity() does not suspend,
 * and neither method keeps state.
 */
#include "connectivity.h"

#include <QHostAddress>
#include <QNetworkInterface>

using namespace Qt::StringLiterals;

namespace voxaly {

QCoro::Task<QList<Connectivity::Kind>> Connectivity::checkConnectivity()
{
    QList<Kind> kinds;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // An interface without a routable address carries no connection yet.
        bool hasAddress = false;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (!ip.isLoopback() && !ip.isLinkLocal())
                hasAddress = true;
        }
        if (!hasAddress)
            continue;
        // Each interface adds its own entry, so two Ethernet cards give Ethernet twice.
        switch (iface.type()) {
        case QNetworkInterface::Wifi:
        case QNetworkInterface::Ieee80216:
            kinds << Kind::Wifi;
            break;
        case QNetworkInterface::Ethernet:
            kinds << Kind::Ethernet;
            break;
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ieee802154:
        case QNetworkInterface::SixLoWPAN:
            kinds << Kind::Mobile;
            break;
        case QNetworkInterface::Virtual:
        case QNetworkInterface::Ppp:
            kinds << Kind::Vpn;
            break;
        default:
            kinds << Kind::Other;
            break;
        }
    }
    if (kinds.isEmpty())
        kinds << Kind::None;
    co_return kinds;
}

bool Connectivity::isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace voxaly
