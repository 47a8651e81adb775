/*
 * Hands out the one shared tray backend kept by the facility holder, with a Qt implementation as
 * the default when none is installed.
 */
#include "tray_facility.h"

#include "qt_tray_facility.h"

namespace voxaly {

template class FacilityHolder<TrayFacility>;

TrayFacility &TrayFacility::instance()
{
    return FacilityHolder<TrayFacility>::get(
        []() -> std::unique_ptr<TrayFacility> { return std::make_unique<QtTrayFacility>(); });
}

void TrayFacility::install(std::unique_ptr<TrayFacility> facility)
{
    FacilityHolder<TrayFacility>::install(std::move(facility));
}

} // namespace voxaly
