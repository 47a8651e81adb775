#include "controller_registry.h"

#include <vector>

#include "logging.h"

namespace voxaly {

ControllerRegistry &ControllerRegistry::instance()
{
    // Left to the operating system at exit, as the views are (see AppMain): deleting the
    // controllers after the application object has gone wakes bindings of views that were
    // never torn down, and those then lay out text without a font database.
    static auto *registry = new ControllerRegistry;
    return *registry;
}

Controller *ControllerRegistry::putImpl(const QByteArray &type, std::unique_ptr<Controller> controller,
                                        bool permanent)
{
    if (auto it = m_entries.find(type); it != m_entries.end())
        return it->second.controller.get();
    Entry entry;
    entry.controller = std::move(controller);
    entry.permanent = permanent;
    auto *raw = entry.controller.get();
    m_entries.emplace(type, std::move(entry));
    return raw;
}

Controller *ControllerRegistry::findImpl(const QByteArray &type)
{
    auto it = m_entries.find(type);
    if (it == m_entries.end())
        return nullptr;
    Entry &entry = it->second;
    if (!entry.started) {
        entry.started = true;
        entry.routeId = (!entry.permanent && m_topRoute) ? m_topRoute() : 0;
        Controller *controller = entry.controller.get();
        Q_EMIT starting(type, controller);
        controller->onStart();
        // onStart may register further controllers, which can move map nodes' iterators but
        // not the node itself; the pointer below stays valid.
    }
    return entry.controller.get();
}

void ControllerRegistry::release(const QByteArray &type)
{
    auto it = m_entries.find(type);
    if (it == m_entries.end())
        return;
    std::unique_ptr<Controller> controller = std::move(it->second.controller);
    const bool started = it->second.started;
    m_entries.erase(it);
    if (started)
        controller->onStop();
    qCDebug(lcCore) << "Released controller" << type;
    Q_EMIT released(type);
    controller.release()->deleteLater();
}

void ControllerRegistry::routeRemoved(int routeId)
{
    if (routeId == 0)
        return;
    std::vector<QByteArray> doomed;
    for (const auto &[type, entry] : m_entries) {
        if (!entry.permanent && entry.started && entry.routeId == routeId)
            doomed.push_back(type);
    }
    for (const auto &type : doomed)
        release(type);
}

void ControllerRegistry::clear()
{
    std::vector<QByteArray> all;
    for (const auto &[type, entry] : m_entries)
        all.push_back(type);
    for (const auto &type : all)
        release(type);
}

} // namespace voxaly
