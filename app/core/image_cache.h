#pragma once

#include <QQmlNetworkAccessManagerFactory>

namespace voxaly {

/// Gives QML's image loader a disk cache keyed by URL, so that avatars and format icons load
/// once across runs.
class ImageCacheFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override;
};

} // namespace voxaly
