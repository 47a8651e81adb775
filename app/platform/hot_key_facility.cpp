#include "platform/hot_key_facility.h"

#include "platform/linux/x11_hot_keys.h"

namespace voxaly {

template class FacilityHolder<HotKeyFacility>;

HotKeyFacility &HotKeyFacility::instance()
{
    return FacilityHolder<HotKeyFacility>::get(
        []() -> std::unique_ptr<HotKeyFacility> { return std::make_unique<X11HotKeys>(); });
}

void HotKeyFacility::install(std::unique_ptr<HotKeyFacility> facility)
{
    FacilityHolder<HotKeyFacility>::install(std::move(facility));
}

QCoro::Task<> HotKeyFacility::keysReleased(std::chrono::milliseconds)
{
    co_return;
}

} // namespace voxaly
