#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace voxaly {

/// The palette of both themes, picked by the light/dark flag of the theme controller.
class AppColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool light READ light NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QColor accentRed READ accentRed NOTIFY changed)
    Q_PROPERTY(QColor accentTeal READ accentTeal NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor borderGrey READ borderGrey NOTIFY changed)
    Q_PROPERTY(QColor dividerGrey READ dividerGrey NOTIFY changed)
    Q_PROPERTY(QColor hintGrey READ hintGrey NOTIFY changed)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed)
    Q_PROPERTY(QColor dialogBackground READ dialogBackground NOTIFY changed)
    Q_PROPERTY(QColor productRed READ productRed NOTIFY changed)
    Q_PROPERTY(QColor bar READ bar NOTIFY changed)
    Q_PROPERTY(QColor checkboxTicked READ checkboxTicked NOTIFY changed)
    Q_PROPERTY(QColor checkboxEmpty READ checkboxEmpty NOTIFY changed)
    Q_PROPERTY(QColor checkboxTick READ checkboxTick NOTIFY changed)
    /// @brief The shared page background's gradient: top and bottom, and its middle (translucent).
    Q_PROPERTY(QColor backgroundEdge READ backgroundEdge NOTIFY changed)
    Q_PROPERTY(QColor backgroundMiddle READ backgroundMiddle NOTIFY changed)
    /// @brief The small "BETA" badge of the landing screen.
    Q_PROPERTY(QColor betaBadge READ betaBadge NOTIFY changed)
    /// @brief Behind a full-colour illustration in the dark theme, so that its own colours read.
    Q_PROPERTY(QColor illustrationBacking READ illustrationBacking NOTIFY changed)
    /// @brief Appended to an illustration's file name: its variant drawn for this theme.
    Q_PROPERTY(QString imageSuffix READ imageSuffix NOTIFY changed)
public:
    /// Every colour of the palette; the same role names the properties above.
    enum class Role {
        Text,
        SecondaryText,
        AccentRed,
        AccentTeal,
        Surface,
        BorderGrey,
        DividerGrey,
        HintGrey,
        PageBackground,
        DialogBackground,
        ProductRed,
        Bar,
        CheckboxTicked,
        CheckboxEmpty,
        CheckboxTick,
        BackgroundEdge,
        BackgroundMiddle,
        BetaBadge,
        IllustrationBacking,
        White,
    };
    Q_ENUM(Role)

    static AppColors *create(QQmlEngine *, QJSEngine *);
    /// The colour of @p role in the light or the dark theme, whichever is in use or not.
    static QColor of(Role role, bool light);
    /// The contrast ratio of two opaque colours by their relative luminance (1 to 21).
    static double contrastRatio(const QColor &a, const QColor &b);
    /// @p over drawn on the opaque @p under with its own alpha.
    static QColor composite(const QColor &over, const QColor &under);

    bool light() const;
    QColor text() const { return of(Role::Text, light()); }
    QColor secondaryText() const { return of(Role::SecondaryText, light()); }
    QColor accentRed() const { return of(Role::AccentRed, light()); }
    QColor accentTeal() const { return of(Role::AccentTeal, light()); }
    QColor surface() const { return of(Role::Surface, light()); }
    QColor borderGrey() const { return of(Role::BorderGrey, light()); }
    QColor dividerGrey() const { return of(Role::DividerGrey, light()); }
    QColor hintGrey() const { return of(Role::HintGrey, light()); }
    QColor pageBackground() const { return of(Role::PageBackground, light()); }
    QColor dialogBackground() const { return of(Role::DialogBackground, light()); }
    QColor productRed() const { return of(Role::ProductRed, light()); }
    QColor bar() const { return of(Role::Bar, light()); }
    QColor checkboxTicked() const { return of(Role::CheckboxTicked, light()); }
    QColor checkboxEmpty() const { return of(Role::CheckboxEmpty, light()); }
    QColor checkboxTick() const { return of(Role::CheckboxTick, light()); }
    QColor backgroundEdge() const { return of(Role::BackgroundEdge, light()); }
    QColor backgroundMiddle() const { return of(Role::BackgroundMiddle, light()); }
    QColor betaBadge() const { return of(Role::BetaBadge, light()); }
    QColor illustrationBacking() const { return of(Role::IllustrationBacking, light()); }
    QString imageSuffix() const { return light() ? QString() : QStringLiteral("_dark"); }

Q_SIGNALS:
    void changed();

private:
    AppColors();
};

} // namespace voxaly
