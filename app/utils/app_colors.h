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
public:
    static AppColors *create(QQmlEngine *, QJSEngine *);
    bool light() const;
    QColor text() const;
    QColor secondaryText() const;
    QColor accentRed() const;
    QColor accentTeal() const;
    QColor surface() const;
    QColor borderGrey() const;
    QColor dividerGrey() const;
    QColor hintGrey() const;
    QColor pageBackground() const;
    QColor dialogBackground() const;
    QColor productRed() const;
    QColor bar() const;
    QColor checkboxTicked() const;
    QColor checkboxEmpty() const;
    QColor checkboxTick() const;

Q_SIGNALS:
    void changed();

private:
    AppColors();
};

} // namespace voxaly
