#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace voxaly {

/// The home screen's logic: the controllers it needs, its first-appearance loading and its
/// answer to back requests.
class MainHomeScreenBackend : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// @brief The navigator route of the screen this backend belongs to.
    Q_PROPERTY(int routeId READ routeId WRITE setRouteId NOTIFY routeIdChanged)
    /// @brief True while the first-appearance loading runs.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    explicit MainHomeScreenBackend(QObject *parent = nullptr);
    ~MainHomeScreenBackend() override;

    int routeId() const { return m_routeId; }
    void setRouteId(int id);
    bool refreshing() const { return m_refreshing; }

    /// @brief Runs the first-appearance loading once; called after the first frame.
    Q_INVOKABLE void firstFrameDrawn();

    /// Whether a back request may go on; otherwise switches to the notes or asks to exit.
    bool onWillPop();
    QCoro::Task<> showExitConfirmationDialog();

Q_SIGNALS:
    void routeIdChanged();
    void refreshingChanged();
    void refreshFinished();

private:
    QCoro::Task<> refreshPage();
    int m_routeId = 0;
    bool m_refreshing = false;
    bool m_refreshStarted = false;
};

} // namespace voxaly
