#include "window_geometry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "logging.h"
#include "preference_store.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
// A drag moves the window many times a second; the disk sees where it came to rest.
constexpr int kSettleMs = 500;
} // namespace

WindowGeometry::WindowGeometry(QWindow *window) : m_window(window)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &WindowGeometry::save);
    const auto changed = [this] {
        // Minimised, maximised or full screen is not where the window should come back to;
        // hidden, it has not been placed yet.
        if (!m_window || !m_window->isVisible() || m_window->windowStates() != Qt::WindowNoState)
            return;
        m_latest = m_window->geometry();
        m_settle.start();
    };
    connect(window, &QWindow::xChanged, this, changed);
    connect(window, &QWindow::yChanged, this, changed);
    connect(window, &QWindow::widthChanged, this, changed);
    connect(window, &QWindow::heightChanged, this, changed);
    // A move just before Quit has not settled yet, and the window is closed by then: the
    // place it last had is written.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &WindowGeometry::save);
}

WindowGeometry::~WindowGeometry() = default;

void WindowGeometry::save()
{
    m_settle.stop();
    if (!m_latest || !m_latest->isValid() || m_saved == m_latest)
        return;
    if (PreferenceStore::setString(kStoreKey, encode(*m_latest)))
        m_saved = m_latest;
}

std::optional<QRect> WindowGeometry::restorable()
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    const std::optional<QString> stored = PreferenceStore::getString(kStoreKey);
    const std::optional<QRect> geometry = restorable(stored, screens);
    if (stored && !geometry)
        qCInfo(lcUi) << "The saved window place is off every screen now; the window opens centred";
    return geometry;
}

} // namespace voxaly
