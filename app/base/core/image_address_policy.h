#pragma once

#include <QHostAddress>
#include <QString>
#include <QUrl>

namespace voxaly {

/// Where images that come from outside the app (a summary's pictures, the profile picture) may
/// be fetched from: https from public addresses, and plain http only from the development
/// service the API base URL names, when that is on this computer. Nothing else: no file, data
/// or resource addresses, no loopback, private or link-local hosts.
class ImageAddressPolicy
{
public:
    /// The policy for the service at @p apiBaseUrl.
    explicit ImageAddressPolicy(const QString &apiBaseUrl);
    /// The policy for the service AppSettings names.
    static ImageAddressPolicy current();

    /// Whether @p url may be asked for at all, before its host name is resolved.
    bool allowsUrl(const QUrl &url) const;
    /// Whether @p url may be fetched from @p address, one of the addresses its host resolves to.
    bool allowsAddress(const QUrl &url, const QHostAddress &address) const;

    /// Whether @p address is on the public internet: not loopback, private, link-local,
    /// multicast or reserved, also when written as an IPv4-mapped IPv6 address.
    static bool isPublicAddress(const QHostAddress &address);

private:
    bool isDevelopmentService(const QUrl &url) const;

    QString m_devHost; ///< empty when the service is not a loopback one over http
    int m_devPort = -1;
};

} // namespace voxaly
