#include "platform/window_facility.h"

#include <stdexcept>

namespace voxaly {

namespace {
std::unique_ptr<WindowFacility> &slot()
{
    static std::unique_ptr<WindowFacility> facility;
    return facility;
}
} // namespace

WindowFacility &WindowFacility::instance()
{
    if (!slot())
        throw std::logic_error("No window facility installed");
    return *slot();
}

void WindowFacility::install(std::unique_ptr<WindowFacility> facility)
{
    slot() = std::move(facility);
}

void WindowFacility::notify(void (WindowListener::*handler)())
{
    const auto listeners = m_listeners; // a handler may add listeners
    for (const auto &listener : listeners)
        (listener.get()->*handler)();
}

} // namespace voxaly
