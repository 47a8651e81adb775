#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <optional>

namespace voxaly {

/// The settings screen's "Start at login" switch: whether the program's XDG autostart entry
/// exists, and writing or removing it.
class StartAtLoginSetting : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// @brief Whether the program starts at login, read from whether its autostart entry exists.
    Q_PROPERTY(bool startsAtLogin READ startsAtLogin NOTIFY startsAtLoginChanged)
public:
    explicit StartAtLoginSetting(QObject *parent = nullptr);

    bool startsAtLogin() const { return m_startsAtLogin; }

    /// @brief Writes the entry for the running program, or removes it. The property then
    /// follows the file, also when the change failed (the user is told).
    Q_INVOKABLE void setStartsAtLogin(bool on);
    /// The change as a task that completes once the file is written or removed.
    QCoro::Task<> change(bool on);

Q_SIGNALS:
    void startsAtLoginChanged();
    /// @brief A change asked for has been made or has failed; startsAtLogin tells which.
    void settled();

private:
    void setState(bool on);
    bool m_startsAtLogin = false;
    bool m_changing = false;
    std::optional<bool> m_wanted; // asked for while a change was under way
};

} // namespace voxaly
