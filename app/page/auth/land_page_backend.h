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
    /// @brief A sign-in is waiting for the browser.
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)
public:
    explicit LandPageBackend(QObject *parent = nullptr);
    ~LandPageBackend() override;

    int routeId() const { return m_routeId; }
    void setRouteId(int id);
    bool signingIn() const { return m_signingIn; }

    /// @brief The sign-in button: web sign-in, then the home screen when a token came back.
    Q_INVOKABLE void signIn();
    QCoro::Task<> signInWithWebApp();

Q_SIGNALS:
    void routeIdChanged();
    void signingInChanged();

private:
    void setSigningIn(bool value);
    int m_routeId = 0;
    bool m_signingIn = false;
};

} // namespace voxaly
