#pragma once

// The test desktop's tray (trayer, see scripts/with-testenv.sh): a panel in the top right corner
// as wide as the icons it holds. Qt cannot tell where an XEmbed icon sits on screen, so tests
// press the panel.

#include <QRect>

#include <optional>

namespace voxaly::test {

/// The panel in root coordinates, or nothing while it is not there.
std::optional<QRect> trayPanel();

} // namespace voxaly::test
