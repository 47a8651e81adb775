/*
 * Chooses the appearance backend at build time, macOS or portal, and keeps it in the shared
 * holder.
 */
#include "appearance_facility.h"

#include <QtGlobal>

#if defined(Q_OS_MACOS)
#include "mac_appearance.h"
#else
#include "portal_appearance.h"
#endif

namespace voxaly {

// Pairs with the header's extern template, which leaves other sources without their own copy.
template class FacilityHolder<AppearanceFacility>;

AppearanceFacility &AppearanceFacility::instance()
{
    return FacilityHolder<AppearanceFacility>::get([]() -> std::unique_ptr<AppearanceFacility> {
#if defined(Q_OS_MACOS)
        return std::make_unique<MacAppearance>();
#else
        return std::make_unique<PortalAppearance>();
#endif
    });
}

// References taken from instance() earlier dangle once the backend is replaced.
void AppearanceFacility::install(std::unique_ptr<AppearanceFacility> facility)
{
    FacilityHolder<AppearanceFacility>::install(std::move(facility));
}

} // namespace voxaly
