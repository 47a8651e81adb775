#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace voxaly {

/// Owner of the root view: when it may start and which screen comes first.
class VoxalyDesktopApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief True once the start-up sequence has started the root view.
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    /// @brief True while the first screen is being chosen.
    Q_PROPERTY(bool choosingInitialPage READ choosingInitialPage NOTIFY choosingInitialPageChanged)
public:
    static VoxalyDesktopApp &instance();
    static VoxalyDesktopApp *create(QQmlEngine *, QJSEngine *);

    bool started() const { return m_started; }
    bool choosingInitialPage() const { return m_choosing; }

    /// Starts the root view, which then chooses its first screen.
    void start();
    /// The first screen: the home screen with a stored non-empty token, else the onboarding.
    static QCoro::Task<QString> getInitialPage();

Q_SIGNALS:
    void startedChanged();
    void choosingInitialPageChanged();

private:
    VoxalyDesktopApp() = default;
    QCoro::Task<> showInitialPage();
    bool m_started = false;
    bool m_choosing = false;
};

} // namespace voxaly
