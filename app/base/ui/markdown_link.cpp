#include "markdown_link.h"

#include <QUrl>

namespace voxaly::markdown {

bool isOpenableLink(const QString &target)
{
    if (target.isEmpty())
        return false;
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() && url.path().startsWith(u'/');
}

} // namespace voxaly::markdown
