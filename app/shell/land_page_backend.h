#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace voxaly {

/// The landing screen's sign-in action; the screen refuses back requests.
class LandPageBackend : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// @brief The navigator route of the screen, to refuse its back requests.
    Q_PROPERTY(int routeId READ routeId WRITE setRouteId NOTIFY routeIdChanged)
    /// @brief A sign-in started here has not finished yet (browser, then storing the session).
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)
    /// @brief A web sign-in waits for the browser to come back with the session.
    Q_PROPERTY(bool waitingForBrowser READ waitingForBrowser NOTIFY waitingForBrowserChanged)
public:
    explicit LandPageBackend(QObject *parent = nullptr);
    ~LandPageBackend() override;

    int routeId() const { return m_routeId; }
    void setRouteId(int id);
    bool signingIn() const { return m_signingIn; }
    bool waitingForBrowser() const { return m_waitingForBrowser; }

    /// @brief The sign-in button: web sign-in, then the home screen when a token came back.
    Q_INVOKABLE void signIn();
    QCoro::Task<> signInWithWebApp();
    /// @brief Gives up the wait for the browser; the landing screen stays as it is.
    Q_INVOKABLE void cancelSignIn();

Q_SIGNALS:
    void routeIdChanged();
    void signingInChanged();
    void waitingForBrowserChanged();

private:
    void setSigningIn(bool value);
    void updateWaitingForBrowser();
    int m_routeId = 0;
    bool m_signingIn = false;
    bool m_waitingForBrowser = false;
};

} // namespace voxaly
