#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <optional>

namespace voxaly {

/// Owner of the root view: when it may start and which screen comes first.
class VoxalyDesktopApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief True once the start-up sequence has started the root view.
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
    static VoxalyDesktopApp &instance();
    static VoxalyDesktopApp *create(QQmlEngine *, QJSEngine *);

    bool started() const { return m_started; }

    /// Starts the root view on the first screen for @p token, the stored session token.
    void start(const std::optional<QString> &token);
    /// The first screen: the home screen with a stored non-empty token, else the onboarding.
    static QCoro::Task<QString> getInitialPage();
    static QString initialPageFor(const std::optional<QString> &token);

    /// @brief Quits the program the way the tray's Quit does: what is being saved is saved first.
    Q_INVOKABLE void quit();

Q_SIGNALS:
    void startedChanged();

private:
    VoxalyDesktopApp() = default;
    bool m_started = false;
};

} // namespace voxaly
