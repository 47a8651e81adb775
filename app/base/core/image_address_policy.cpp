/*
 * Decides which image addresses may be fetched, in two stages: allowsUrl() judges the URL before
 * any name lookup, and allowsAddress() judges an address the host resolved to. Both first ask
 * whether the URL is the development service, whose host and port the constructor keeps when the
 * API base URL is plain http to a loopback host. Everything else needs https and a public address.
 */
#include "image_address_policy.h"

#include <QList>
#include <QPair>

#include <algorithm>

#include "app_settings.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host == u"localhost"_s)
        return true;
    // No lookup happens here: a name other than localhost gives a null address and counts as not
    // loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool inAnyOf(const QHostAddress &address, const QList<QPair<QHostAddress, int>> &subnets)
{
    return std::any_of(subnets.begin(), subnets.end(), [&address](const QPair<QHostAddress, int> &subnet) {
        return address.isInSubnet(subnet);
    });
}

} // namespace

ImageAddressPolicy::ImageAddressPolicy(const QString &apiBaseUrl)
{
    const QUrl api(apiBaseUrl);
    if (api.scheme() == u"http"_s && isLoopbackHost(api.host())) {
        m_devHost = api.host();
        // The default port is filled in here and in isDevelopmentService(), so a URL without a
        // port equals one that spells out 80.
        m_devPort = api.port(80);
    }
}

ImageAddressPolicy ImageAddressPolicy::current()
{
    // Reads the settings on each call, so a policy made before AppSettings::load() keeps the
    // earlier base URL.
    return ImageAddressPolicy(AppSettings::instance().apiBaseUrl());
}

bool ImageAddressPolicy::isDevelopmentService(const QUrl &url) const
{
    return !m_devHost.isEmpty() && url.scheme() == u"http"_s && url.host() == m_devHost &&
           url.port(80) == m_devPort && url.userInfo().isEmpty();
}

bool ImageAddressPolicy::allowsUrl(const QUrl &url) const
{
    if (!url.isValid())
        return false;
    if (isDevelopmentService(url))
        return true;
    if (url.scheme() != u"https"_s || url.host().isEmpty())
        return false;
    const QHostAddress literal(url.host());
    return literal.isNull() || isPublicAddress(literal);
}

bool ImageAddressPolicy::allowsAddress(const QUrl &url, const QHostAddress &address) const
{
    // The service must really resolve to this computer; the public-address test below would refuse
    // it.
    if (isDevelopmentService(url))
        return address.isLoopback();
    return allowsUrl(url) && isPublicAddress(address);
}

bool ImageAddressPolicy::isPublicAddress(const QHostAddress &given)
{
    QHostAddress address = given;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    if (address.isNull() || address.isLoopback() || address.isLinkLocal() || address.isMulticast() ||
        address.isBroadcast() || address.isSiteLocal() || address.isUniqueLocalUnicast())
        return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        static const QList<QPair<QHostAddress, int>> reserved{
            QHostAddress::parseSubnet(u"0.0.0.0/8"_s),     QHostAddress::parseSubnet(u"10.0.0.0/8"_s),
            QHostAddress::parseSubnet(u"100.64.0.0/10"_s), QHostAddress::parseSubnet(u"172.16.0.0/12"_s),
            QHostAddress::parseSubnet(u"192.0.0.0/24"_s),  QHostAddress::parseSubnet(u"192.168.0.0/16"_s),
            QHostAddress::parseSubnet(u"198.18.0.0/15"_s), QHostAddress::parseSubnet(u"240.0.0.0/4"_s),
        };
        return !inAnyOf(address, reserved);
    }
    // The unspecified and IPv4-compatible addresses, and NAT64's, which can reach private IPv4 hosts.
    static const QList<QPair<QHostAddress, int>> reserved{
        QHostAddress::parseSubnet(u"::/96"_s),
        QHostAddress::parseSubnet(u"64:ff9b::/96"_s),
        QHostAddress::parseSubnet(u"64:ff9b:1::/48"_s),
    };
    return !inAnyOf(address, reserved);
}

} // namespace voxaly
