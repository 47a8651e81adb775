#include "core/image_cache.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace voxaly {

QNetworkAccessManager *ImageCacheFactory::create(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/images"_s);
    cache->setMaximumCacheSize(64 * 1024 * 1024);
    manager->setCache(cache);
    return manager;
}

} // namespace voxaly
