#pragma once

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

#include "facility_holder.h"

namespace voxaly {

/// The desktop's appearance: whether the user prefers light or dark applications.
class AppearanceFacility : public QObject
{
    Q_OBJECT
public:
    enum class ColorScheme { NoPreference, PreferDark, PreferLight };
    Q_ENUM(ColorScheme)

    ~AppearanceFacility() override = default;

    /// The installed backend; the platform's own one is created on first use.
    static AppearanceFacility &instance();
    /// Replaces the backend; for other platforms and tests.
    static void install(std::unique_ptr<AppearanceFacility> facility);

    /// The desktop's colour scheme now; nothing when the desktop does not say.
    virtual QCoro::Task<std::optional<ColorScheme>> colorScheme() = 0;

Q_SIGNALS:
    /// The desktop's colour scheme changed, or the desktop told it for the first time.
    void colorSchemeChanged(voxaly::AppearanceFacility::ColorScheme scheme);
};

extern template class FacilityHolder<AppearanceFacility>;

} // namespace voxaly
