#pragma once

#include <QColor>
#include <QCoroTask>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "facility_holder.h"

class QWindow;

namespace voxaly {

/// Receives the window's desktop events.
class WindowListener
{
public:
    virtual ~WindowListener() = default;
    virtual void onWindowClose() {}
    virtual void onWindowMinimize() {}
    virtual void onWindowFocus() {}
};

/// The options applied when the window is first made ready.
struct WindowOptions
{
    QSize size;
    QSize minimumSize;
    /// Where the window was last time, client area in screen coordinates; when valid it is
    /// used in place of size and centring.
    QRect geometry;
    bool center = true;
    QColor backgroundColor;
    bool skipTaskbar = false;
    QString title;
};

/// Control of the one application window.
class WindowFacility
{
public:
    virtual ~WindowFacility() = default;

    static WindowFacility &instance();
    /// Installs the backend; the host does this once it has created the window.
    static void install(std::unique_ptr<WindowFacility> facility);

    virtual QCoro::Task<> ensureInitialized() = 0;
    virtual QCoro::Task<> setPreventClose(bool prevent) = 0;
    /// Leaves full screen, un-maximises and un-minimises, applies @p options, then runs @p ready.
    virtual QCoro::Task<> waitUntilReadyToShow(WindowOptions options,
                                               std::function<QCoro::Task<>()> ready) = 0;
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> hide() = 0;
    virtual QCoro::Task<> focus() = 0;
    virtual QCoro::Task<> minimize() = 0;
    virtual QCoro::Task<> close() = 0;
    virtual bool isVisible() const = 0;
    virtual QCoro::Task<> setHasShadow(bool shadow) = 0;
    virtual QCoro::Task<> setResizable(bool resizable) = 0;
    virtual QCoro::Task<> setMovable(bool movable) = 0;
    virtual QCoro::Task<> setAlwaysOnTop(bool onTop) = 0;
    void addListener(std::shared_ptr<WindowListener> listener) { m_listeners.push_back(std::move(listener)); }
    virtual QWindow *window() const = 0;

protected:
    void notify(void (WindowListener::*handler)());

private:
    std::vector<std::shared_ptr<WindowListener>> m_listeners;
};

extern template class FacilityHolder<WindowFacility>;

} // namespace voxaly
