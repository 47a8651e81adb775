#include "platform/hot_key_facility.h"

#include "platform/linux/x11_hot_keys.h"

namespace voxaly {

namespace {
std::unique_ptr<HotKeyFacility> &slot()
{
    static std::unique_ptr<HotKeyFacility> facility;
    return facility;
}
} // namespace

HotKeyFacility &HotKeyFacility::instance()
{
    if (!slot())
        slot() = std::make_unique<X11HotKeys>();
    return *slot();
}

void HotKeyFacility::install(std::unique_ptr<HotKeyFacility> facility)
{
    slot() = std::move(facility);
}

} // namespace voxaly
