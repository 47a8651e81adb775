#pragma once

#include <QQmlNetworkAccessManagerFactory>

namespace voxaly {

/// Gives QML's image loader a disk cache keyed by URL, so that avatars and format icons load
/// once across runs, and keeps it to the addresses ImageAddressPolicy allows: every request and
/// every redirect is checked, the host's resolved addresses included, before anything is sent.
class ImageCacheFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override;
};

} // namespace voxaly
