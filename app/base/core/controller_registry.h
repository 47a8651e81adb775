#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <map>
#include <memory>

#include "controller.h"

namespace voxaly {

/// Process-wide home of the long-lived controllers: at most one per type, the first
/// registration wins, the start hook runs on the first lookup, and non-permanent entries
/// go away with the screen that was on top when they first started.
class ControllerRegistry : public QObject
{
    Q_OBJECT
public:
    static ControllerRegistry &instance();

    /// Registers @p controller unless one of its type is registered; returns the registered one.
    template<class T> T *put(std::unique_ptr<T> controller, bool permanent = false)
    {
        return static_cast<T *>(putImpl(T::staticMetaObject.className(), std::move(controller), permanent));
    }

    /// Constructs and registers a T only when none is registered.
    template<class T> T *ensure(bool permanent = false)
    {
        if (!isRegistered<T>())
            put<T>(std::make_unique<T>(), permanent);
        return find<T>();
    }

    /// The registered T (started on first lookup), or nullptr.
    template<class T> T *find() { return static_cast<T *>(findImpl(T::staticMetaObject.className())); }

    template<class T> bool isRegistered() const
    {
        return m_entries.count(QByteArray(T::staticMetaObject.className())) > 0;
    }

    template<class T> bool isStarted() const
    {
        const auto it = m_entries.find(QByteArray(T::staticMetaObject.className()));
        return it != m_entries.end() && it->second.started;
    }

    template<class T> void remove() { release(T::staticMetaObject.className()); }

    /// The route that is on top now, or 0 when it is not one pushed by the navigator.
    void setTopRouteProvider(std::function<int()> provider) { m_topRoute = std::move(provider); }

    /// Releases every non-permanent entry that was first started under @p routeId.
    void routeRemoved(int routeId);

    /// Drops everything (stop hooks run); for tests and process end.
    void clear();

Q_SIGNALS:
    /// @p controller of type @p typeName is about to start: whatever follows its events can
    /// attach to it now and miss none.
    void starting(const QByteArray &typeName, voxaly::Controller *controller);
    void released(const QByteArray &typeName);

private:
    struct Entry
    {
        std::unique_ptr<Controller> controller;
        bool permanent = false;
        bool started = false;
        int routeId = 0;
    };

    Controller *putImpl(const QByteArray &type, std::unique_ptr<Controller> controller, bool permanent);
    Controller *findImpl(const QByteArray &type);
    void release(const QByteArray &type);

    std::map<QByteArray, Entry> m_entries;
    std::function<int()> m_topRoute;
};

} // namespace voxaly
