/*
 * Holds a light and a dark value for each palette role, and computes contrast and blending. A
 * colour property asks light() for the theme and of() for the value, so nothing is cached here.
 * The theme controller's change signal is passed on as changed(), which makes QML read the
 * properties again.
 */
#include "app_colors.h"

#include <QtMath>

#include "theme_controller.h"

namespace voxaly {

namespace {

struct Pair
{
    QRgb light;
    QRgb dark;
};

// The switch has no default, so a compiler that checks enum switches can report a role left out; a
// value outside the enum gets opaque black.
Pair pairOf(AppColors::Role role)
{
    using R = AppColors::Role;
    switch (role) {
    case R::Text:
        return {0xFF0A0A0A, 0xFFF5F4EF};
    case R::SecondaryText:
        return {0xFF404040, 0xFFBBBBBB};
    case R::AccentRed:
        return {0xFFDC2626, 0xFFE35454};
    case R::AccentTeal:
        return {0xFF0D9488, 0xFF5EEAD4};
    case R::Surface:
        return {0xFFFFFFFF, 0xFF24211F};
    case R::BorderGrey:
        return {0xFFD4D4D4, 0xFF544E4A};
    case R::DividerGrey:
        return {0xFFD4D4D4, 0xFF555555};
    case R::HintGrey:
        return {0xFF737373, 0xFFBBBBBB};
    case R::PageBackground:
        return {0xFFFFFFFF, 0xFF24211F};
    case R::DialogBackground:
        return {0xFFFFFFFF, 0xFF24211F};
    case R::ProductRed:
        return {0xFFDC2626, 0xFFDC2626};
    case R::Bar:
        return {0xFFFFFFFF, 0xFF000000};
    case R::CheckboxTicked:
        return {0xFF0D9488, 0xFF0D9488};
    case R::CheckboxEmpty:
        return {0xFFFFFFFF, 0xFF24211F};
    case R::CheckboxTick:
        return {0xFFFFFFFF, 0xFF000000};
    case R::BackgroundEdge:
        return {0xFFFFFFFF, 0xFF303030};
    case R::BackgroundMiddle:
        return {qRgba(0xC2, 0xEF, 0xE8, 153), qRgba(0x18, 0x39, 0x33, 153)};
    case R::BetaBadge:
        return {0xFF9333EA, 0xFFE9D5FF};
    case R::IllustrationBacking:
        return {0x00FFFFFF, 0xFFF5F4EF};
    case R::White:
        return {0xFFFFFFFF, 0xFFFFFFFF};
    }
    return {0xFF000000, 0xFF000000};
}

// Channels are made linear before they are weighted. The weights add up to 1, so white gives 1 and
// black 0; alpha is not read.
double relativeLuminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : qPow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

} // namespace

AppColors::AppColors()
{
    connect(ThemeController::global(), &ThemeController::isLightThemeChanged, this, &AppColors::changed);
}

AppColors *AppColors::create(QQmlEngine *, QJSEngine *)
{
    return new AppColors;
}

QColor AppColors::of(Role role, bool light)
{
    const Pair pair = pairOf(role);
    // fromRgba() keeps the alpha byte, which the translucent gradient middle and the light theme's
    // transparent illustration backing need.
    return QColor::fromRgba(light ? pair.light : pair.dark);
}

double AppColors::contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // White on black gives (1 + 0.05) / (0 + 0.05) = 21, in either argument order.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor AppColors::composite(const QColor &over, const QColor &under)
{
    const double alpha = over.alphaF();
    // A channel of 0 at alpha 0.6 over 1 gives 0 * 0.6 + 1 * 0.4 = 0.4; the result is opaque.
    return QColor::fromRgbF(float(over.redF() * alpha + under.redF() * (1 - alpha)),
                            float(over.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(over.blueF() * alpha + under.blueF() * (1 - alpha)));
}

bool AppColors::light() const
{
    return ThemeController::global()->isLightTheme();
}

} // namespace voxaly
