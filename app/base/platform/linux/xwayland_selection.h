#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace voxaly {

/// The primary selection as the desktop's X server for older programs (XWayland) holds it.
/// Wayland tells a client of a new selection only while one of its windows has the keyboard
/// focus, which a shortcut's program never has; the compositor keeps XWayland's PRIMARY in step
/// with the Wayland selection all the time, so any X client can read it. Nothing when there is
/// no such X server (no DISPLAY), it did not answer within @p limit, or the text is too large
/// to come in one piece; an empty text when nothing is selected.
QCoro::Task<std::optional<QString>> primaryThroughXWayland(std::chrono::milliseconds limit);

} // namespace voxaly
