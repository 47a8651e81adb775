#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include "facility_holder.h"
#include "hot_key.h"

namespace voxaly {

/// What a shortcut is for, for desktops that list the shortcuts of their applications and let
/// the user choose their keys.
struct HotKeyPurpose
{
    QString name;        ///< the same from one start to the next: the desktop keeps the user's keys by it
    QString description; ///< what it does, in the user's words
};

/// A combination that could not be registered, for example because another application holds it.
class HotKeyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// System-wide keyboard shortcuts. Handlers run on the user-interface thread on key-down.
class HotKeyFacility
{
public:
    virtual ~HotKeyFacility() = default;

    /// The installed backend; the platform's own one is created on first use.
    static HotKeyFacility &instance();
    /// Replaces the backend; for other platforms.
    static void install(std::unique_ptr<HotKeyFacility> facility);

    /// Whether this desktop lets the process have system-wide shortcuts at all.
    virtual QCoro::Task<bool> isAvailable() = 0;
    /// Registers @p hotKey under @p identifier, for @p purpose. Throws HotKeyError when it
    /// cannot be registered.
    virtual QCoro::Task<> registerHotKey(QString identifier, HotKey hotKey, HotKeyPurpose purpose,
                                         std::function<void()> onKeyDown) = 0;
    /// Removes one registration; unknown identifiers are ignored.
    virtual QCoro::Task<> unregister(QString identifier) = 0;
    /// Removes every registration of the process.
    virtual QCoro::Task<> unregisterAll() = 0;
    /// Identifiers registered now.
    virtual QList<QString> registeredIdentifiers() const = 0;
    /// Waits, at most @p limit, until no key is held any more. While a combination's keys are
    /// down the system may route every key to this process (X11 grabs the keyboard until the
    /// key is released): keys meant for another application have to wait for that.
    virtual QCoro::Task<> keysReleased(std::chrono::milliseconds limit);
};

/// The keys the desktop itself says trigger our shortcuts, where it chooses them (the desktop
/// portal's trigger descriptions), by name. Texts that name keys show these instead of
/// the combination asked for.
class HotKeyTriggers : public QObject
{
    Q_OBJECT
public:
    static HotKeyTriggers &instance();

    /// The desktop's words for what triggers the shortcut named @p name (HotKeyPurpose::name);
    /// empty when it has said nothing.
    QString of(const QString &name) const { return m_triggers.value(name); }
    void set(const QHash<QString, QString> &triggers);

    /// Tells that the desktop's shortcuts service came or went: what it offers may differ now.
    void announceDesktopChanged() { Q_EMIT desktopChanged(); }

Q_SIGNALS:
    void changed();
    void desktopChanged();

private:
    QHash<QString, QString> m_triggers;
};

extern template class FacilityHolder<HotKeyFacility>;

} // namespace voxaly
