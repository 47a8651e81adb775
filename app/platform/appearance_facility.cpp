#include "platform/appearance_facility.h"

#include "platform/linux/portal_appearance.h"

namespace voxaly {

template class FacilityHolder<AppearanceFacility>;

AppearanceFacility &AppearanceFacility::instance()
{
    return FacilityHolder<AppearanceFacility>::get(
        []() -> std::unique_ptr<AppearanceFacility> { return std::make_unique<PortalAppearance>(); });
}

void AppearanceFacility::install(std::unique_ptr<AppearanceFacility> facility)
{
    FacilityHolder<AppearanceFacility>::install(std::move(facility));
}

} // namespace voxaly
