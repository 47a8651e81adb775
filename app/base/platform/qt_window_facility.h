/*
 * Declares a QObject that both offers the window operations and filters the events of the window
 * it controls, which is how it can hold back a close.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include "window_facility.h"

namespace voxaly {

/// Window control over a QWindow; the X11 window manager does the rest.
class QtWindowFacility : public QObject, public WindowFacility
{
    Q_OBJECT
public:
    // The window must not be null: the constructor uses it without a check.
    explicit QtWindowFacility(QWindow *window);

    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<> setPreventClose(bool prevent) override;
    QCoro::Task<> waitUntilReadyToShow(WindowOptions options, std::function<QCoro::Task<>()> ready) override;
    QCoro::Task<> show() override;
    QCoro::Task<> hide() override;
    QCoro::Task<> focus() override;
    QCoro::Task<> minimize() override;
    QCoro::Task<> close() override;
    bool isVisible() const override;
    QCoro::Task<> setHasShadow(bool shadow) override;
    QCoro::Task<> setResizable(bool resizable) override;
    QCoro::Task<> setMovable(bool movable) override;
    QCoro::Task<> setAlwaysOnTop(bool onTop) override;
    QWindow *window() const override { return m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Not owned; turns null by itself once the window is destroyed, so window() may return null.
    QPointer<QWindow> m_window;
    bool m_preventClose = false;
    bool m_closing = false;
};

} // namespace voxaly
