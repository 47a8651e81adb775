/*
 * Drives one QWindow and turns what happens to it into WindowListener notifications. Activation
 * and minimizing arrive through signals, close requests through an event filter that can refuse
 * them. Two flags govern the refusal: setPreventClose switches it, and close sets the other so
 * that its own request gets through. Methods that touch the window check the pointer first, since
 * the window may be destroyed before this object.
 */
#include "qt_window_facility.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include "task.h"

namespace voxaly {

QtWindowFacility::QtWindowFacility(QWindow *window) : m_window(window)
{
    m_window->installEventFilter(this);
    // The signal comes on losing activation as well as on gaining it; the check lets only the gain
    // through.
    connect(m_window, &QWindow::activeChanged, this, [this] {
        if (m_window && m_window->isActive())
            notify(&WindowListener::onWindowFocus);
    });
    connect(m_window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
        if (state == Qt::WindowMinimized)
            notify(&WindowListener::onWindowMinimize);
    });
}

bool QtWindowFacility::eventFilter(QObject *watched, QEvent *event)
{
    // Refusing takes both steps: ignoring the event tells Qt that the window stays open, and
    // returning true keeps the window from handling it.
    if (watched == m_window && event->type() == QEvent::Close && m_preventClose && !m_closing) {
        event->ignore();
        notify(&WindowListener::onWindowClose);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> QtWindowFacility::ensureInitialized()
{
    co_return;
}

QCoro::Task<> QtWindowFacility::setPreventClose(bool prevent)
{
    m_preventClose = prevent;
    co_return;
}

QCoro::Task<> QtWindowFacility::waitUntilReadyToShow(WindowOptions options,
                                                     std::function<QCoro::Task<>()> ready)
{
    if (!m_window)
        co_return;
    m_window->setWindowStates(Qt::WindowNoState);
    m_window->setFlag(Qt::WindowTitleHint, true);
    m_window->setFlag(Qt::WindowCloseButtonHint, true);
    m_window->setFlag(Qt::WindowMinimizeButtonHint, true);
    m_window->setFlag(Qt::WindowMaximizeButtonHint, true);
    // A valid geometry wins over both the size and the centering.
    if (options.geometry.isValid()) {
        if (QScreen *screen = QGuiApplication::screenAt(options.geometry.center()))
            m_window->setScreen(screen);
        m_window->setGeometry(options.geometry);
    } else if (options.size.isValid()) {
        m_window->resize(options.size);
    }
    if (options.center && !options.geometry.isValid()) {
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            const QSize size = m_window->size();
            m_window->setScreen(screen);
            // Centers in the part of the screen that panels leave free. With an area at (0, 40) of
            // 1920x1040 and an 800x600 window, x is 0 + 1120 / 2 = 560 and y is 40 + 440 / 2 =
            // 260.
            m_window->setPosition(area.x() + (area.width() - size.width()) / 2,
                                  area.y() + (area.height() - size.height()) / 2);
        }
    }
    if (options.minimumSize.isValid())
        m_window->setMinimumSize(options.minimumSize);
    if (auto *quick = qobject_cast<QQuickWindow *>(m_window.data());
        quick && options.backgroundColor.isValid())
        quick->setColor(options.backgroundColor);
    m_window->setFlag(Qt::Tool, options.skipTaskbar);
    if (!options.title.isEmpty())
        m_window->setTitle(options.title);
    // Awaited last, so the callback finds the options applied; it is skipped when empty or when
    // the window was already gone.
    if (ready)
        co_await ready();
}

QCoro::Task<> QtWindowFacility::show()
{
    if (!m_window)
        co_return;
    // Clears only the minimized bit, so a window that was also maximized comes back maximized.
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    co_return;
}

QCoro::Task<> QtWindowFacility::hide()
{
    if (m_window)
        m_window->hide();
    co_return;
}

QCoro::Task<> QtWindowFacility::focus()
{
    if (m_window)
        m_window->requestActivate();
    co_return;
}

QCoro::Task<> QtWindowFacility::minimize()
{
    if (m_window)
        m_window->showMinimized();
    co_return;
}

QCoro::Task<> QtWindowFacility::close()
{
    if (!m_window)
        co_return;
    // Set before closing, because the close event passes through eventFilter during the call below
    // and would be refused there. It stays set, so later close events pass too.
    m_closing = true;
    m_window->close();
    co_return;
}

bool QtWindowFacility::isVisible() const
{
    // Qt can still count a minimized window as visible, hence the extra test.
    return m_window && m_window->isVisible() && !(m_window->windowStates() & Qt::WindowMinimized);
}

QCoro::Task<> QtWindowFacility::setHasShadow(bool)
{
    // The X11 window manager draws the frame and its shadow; there is nothing to switch.
    co_return;
}

QCoro::Task<> QtWindowFacility::setResizable(bool resizable)
{
    if (m_window && !resizable)
        m_window->setMaximumSize(m_window->size());
    else if (m_window)
        m_window->setMaximumSize(QSize(16777215, 16777215));
    co_return;
}

QCoro::Task<> QtWindowFacility::setMovable(bool)
{
    co_return;
}

QCoro::Task<> QtWindowFacility::setAlwaysOnTop(bool onTop)
{
    if (m_window && bool(m_window->flags() & Qt::WindowStaysOnTopHint) != onTop)
        m_window->setFlag(Qt::WindowStaysOnTopHint, onTop);
    co_return;
}

} // namespace voxaly
