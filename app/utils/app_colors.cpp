#include "utils/app_colors.h"

#include "controller/theme_controller.h"

namespace voxaly {

AppColors::AppColors()
{
    connect(ThemeController::global(), &ThemeController::isLightThemeChanged, this, &AppColors::changed);
}

AppColors *AppColors::create(QQmlEngine *, QJSEngine *)
{
    return new AppColors;
}

bool AppColors::light() const
{
    return ThemeController::global()->isLightTheme();
}

QColor AppColors::text() const
{
    return light() ? QColor(QRgb(0x0A0A0A)) : QColor(QRgb(0xF5F4EF));
}

QColor AppColors::secondaryText() const
{
    return light() ? QColor(QRgb(0x404040)) : QColor(QRgb(0xBBBBBB));
}

QColor AppColors::accentRed() const
{
    return light() ? QColor(QRgb(0xDC2626)) : QColor(QRgb(0xE35454));
}

QColor AppColors::accentTeal() const
{
    return light() ? QColor(QRgb(0x0D9488)) : QColor(QRgb(0x5EEAD4));
}

QColor AppColors::surface() const
{
    return light() ? QColor(QRgb(0xFFFFFF)) : QColor(QRgb(0x24211F));
}

QColor AppColors::borderGrey() const
{
    return light() ? QColor(QRgb(0xD4D4D4)) : QColor(QRgb(0x544E4A));
}

QColor AppColors::dividerGrey() const
{
    return light() ? QColor(QRgb(0xD4D4D4)) : QColor(QRgb(0x555555));
}

QColor AppColors::hintGrey() const
{
    return light() ? QColor(QRgb(0x737373)) : QColor(QRgb(0xBBBBBB));
}

QColor AppColors::pageBackground() const
{
    return light() ? QColor(QRgb(0xFFFFFF)) : QColor(QRgb(0x24211F));
}

QColor AppColors::dialogBackground() const
{
    return light() ? QColor(QRgb(0xFFFFFF)) : QColor(QRgb(0x24211F));
}

QColor AppColors::productRed() const
{
    return QColor(QRgb(0xDC2626));
}

QColor AppColors::bar() const
{
    return light() ? QColor(QRgb(0xFFFFFF)) : QColor(QRgb(0x000000));
}

QColor AppColors::checkboxTicked() const
{
    return QColor(QRgb(0x0D9488));
}

QColor AppColors::checkboxEmpty() const
{
    return light() ? QColor(QRgb(0xFFFFFF)) : QColor(QRgb(0x24211F));
}

QColor AppColors::checkboxTick() const
{
    return light() ? QColor(QRgb(0xFFFFFF)) : QColor(QRgb(0x000000));
}

} // namespace voxaly
