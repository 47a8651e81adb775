/*
 * Hands out the installed window backend, with no default to fall back on, and passes window
 * events to its listeners.
 */
#include "window_facility.h"

#include <stdexcept>

namespace voxaly {

template class FacilityHolder<WindowFacility>;

WindowFacility &WindowFacility::instance()
{
    return FacilityHolder<WindowFacility>::get(
        []() -> std::unique_ptr<WindowFacility> { throw std::logic_error("No window facility installed"); });
}

void WindowFacility::install(std::unique_ptr<WindowFacility> facility)
{
    FacilityHolder<WindowFacility>::install(std::move(facility));
}

void WindowFacility::notify(void (WindowListener::*handler)())
{
    // Growing m_listeners during the loop could invalidate its iterators; the copied pointers also
    // keep each listener alive.
    const auto listeners = m_listeners; // a handler may add listeners
    for (const auto &listener : listeners)
        (listener.get()->*handler)();
}

} // namespace voxaly
