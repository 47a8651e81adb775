#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <optional>

#include "window_place.h"

class QWindow;

namespace voxaly {

/// The main window's size and position, kept in the preferences for this computer (the same
/// for every user who signs in) and given back at the next start when it still fits.
class WindowGeometry : public QObject
{
    Q_OBJECT
public:
    static inline const QString kStoreKey = QStringLiteral("windowGeometry");

    /// Saves @p window's geometry a moment after it last moved or changed size while shown in
    /// its normal state, and once more when the program quits.
    explicit WindowGeometry(QWindow *window);
    ~WindowGeometry() override;

    /// The stored geometry when it lies wholly on one of the present screens.
    static std::optional<QRect> restorable();
    /// The geometry in @p stored when it lies wholly on one of @p screens.
    static std::optional<QRect> restorable(const std::optional<QString> &stored, const QList<QRect> &screens)
    {
        return WindowPlace::restorable(stored, screens);
    }
    static QString encode(const QRect &geometry) { return WindowPlace::encode(geometry); }
    static std::optional<QRect> decode(const QString &stored) { return WindowPlace::decode(stored); }

    /// Saves the last place the window had in its normal state, when not saved yet.
    void save();

private:
    QPointer<QWindow> m_window;
    QTimer m_settle;
    std::optional<QRect> m_latest;
    std::optional<QRect> m_saved;
};

} // namespace voxaly
