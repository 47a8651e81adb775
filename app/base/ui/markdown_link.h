#pragma once

#include <QString>

namespace voxaly::markdown {

/// Whether a link target in a summary may be handed to the system's URL opener: a web
/// address (http or https) with a host and a path that begins with "/". Anything else
/// (another scheme such as javascript: or file:, a relative target, a bare host) is ignored:
/// a summary is outside text and must not start programs.
bool isOpenableLink(const QString &target);

} // namespace voxaly::markdown
