#pragma once

#include <memory>

#include "appearance_facility.h"

namespace voxaly {

/// The colour scheme of macOS: dark while the application's effective appearance is Dark Aqua
/// (System Settings → Appearance, Auto included), light otherwise. Followed live by observing
/// that appearance, which AppKit changes when the user or the time of day switches it.
class MacAppearance : public AppearanceFacility
{
    Q_OBJECT
public:
    MacAppearance();
    ~MacAppearance() override;

    QCoro::Task<std::optional<ColorScheme>> colorScheme() override;

private:
    struct Observer;

    /// The scheme now; nothing before AppKit's application object exists.
    static std::optional<ColorScheme> current();
    void appearanceChanged();

    std::unique_ptr<Observer> m_observer;
    std::optional<ColorScheme> m_announced;
};

} // namespace voxaly
