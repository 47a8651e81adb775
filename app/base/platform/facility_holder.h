#pragma once

#include <memory>

namespace voxaly {

/// Holds the one installed backend of the facility interface @p F. Each facility instantiates
/// it once, in its own source file (see the extern template beside the interface), so that the
/// library and whoever links it share one backend.
template<typename F> class FacilityHolder
{
public:
    /// The installed backend; @p makeDefault makes the platform's own one on first use, or
    /// throws when there is none.
    static F &get(std::unique_ptr<F> (*makeDefault)())
    {
        if (!s_facility)
            s_facility = makeDefault();
        return *s_facility;
    }
    static void install(std::unique_ptr<F> facility) { s_facility = std::move(facility); }

private:
    static std::unique_ptr<F> s_facility;
};

template<typename F> std::unique_ptr<F> FacilityHolder<F>::s_facility;

} // namespace voxaly
