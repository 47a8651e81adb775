/*
 * Binds global shortcuts through the desktop portal over D-Bus and runs the registered handler
 * when the portal reports a press. Registering only edits a list and starts a short timer; its
 * timeout runs sync(), which opens a session if there is none and binds the whole list in one go.
 * Session and binding calls pass through request(), since the portal gives their real result in a
 * later Response signal and not in the method's reply. The object can be destroyed while a
 * coroutine waits, so a QPointer is checked before members are touched again.
 */
#include "portal_global_shortcuts.h"

#include <QCoreApplication>
#include <QCoroDBus>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QPointer>

#include <algorithm>

#include "logging.h"
#include "signal_wait.h"
#include "task.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace voxaly {

namespace {
const QString kShortcutsService = u"org.freedesktop.portal.Desktop"_s;
const QString kShortcutsPath = u"/org/freedesktop/portal/desktop"_s;
const QString kShortcutsInterface = u"org.freedesktop.portal.GlobalShortcuts"_s;
const QString kShortcutsRequest = u"org.freedesktop.portal.Request"_s;
// Long enough for the bus to start the portal on demand.
constexpr std::chrono::milliseconds kShortcutsCallLimit = 5s;
// Runs from the method's reply to its Response signal, so CreateSession can take 15 s in all: 5
// for the call and 10 for the answer.
constexpr std::chrono::milliseconds kShortcutsAnswerLimit = 10s;
// Binding may put a dialog in front of the user, who may take a while to choose keys.
constexpr std::chrono::milliseconds kShortcutsBindLimit = 5min;
// A registration pass registers its shortcuts one after another; they are bound together.
constexpr std::chrono::milliseconds kShortcutsGather = 250ms;

// The handle comes as a string in the answer, though it names an object.
QString sessionPath(const QVariant &handle)
{
    if (handle.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return handle.value<QDBusObjectPath>().path();
    return handle.toString();
}

// The process id keeps two running copies apart. The token becomes an element of an object path,
// where D-Bus allows only ASCII letters, digits and underscores; process 4242 gives voxaly4242.
QString sessionToken()
{
    return u"voxaly"_s + QString::number(QCoreApplication::applicationPid());
}

// The options map stands last in the list, where request() looks for it to add its own
// handle_token.
QVariantList sessionOptions()
{
    QVariantMap options;
    options.insert(u"session_handle_token"_s, sessionToken());
    return {options};
}

// QtDBus hands over nested types as an undecoded QDBusArgument. Another value, such as the invalid
// one of a missing key, gives an empty list.
PortalShortcutList shortcutsFrom(const QVariant &value)
{
    PortalShortcutList list;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> list;
    return list;
}
} // namespace

// The order of the fields is the wire format, a structure of a string and a map, so the reading
// operator below must take them in the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// Only the first answer counts. The fields are filled before done() is emitted, because the
// waiting request() resumes on that signal and reads them.
void PortalRequestWatch::onResponse(const QDBusMessage &message)
{
    if (answered)
        return;
    const QVariantList arguments = message.arguments();
    answered = true;
    response = arguments.value(0).toUInt();
    if (arguments.size() > 1 && arguments.at(1).canConvert<QDBusArgument>())
        arguments.at(1).value<QDBusArgument>() >> results;
    else
        results = arguments.value(1).toMap();
    Q_EMIT done();
}

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus)
    : m_bus(std::move(bus)),
      m_portalWatcher(kShortcutsService, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    connect(&m_portalWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner, const QString &) {
                // A portal that comes or goes may offer shortcuts where the last one did not.
                m_available.reset();
                HotKeyTriggers::instance().announceDesktopChanged();
                // No old owner means that the portal has just started, perhaps because one of our
                // own calls made the bus start it. That call is still waiting for its answer, so
                // requests in flight must be left alone.
                if (oldOwner.isEmpty())
                    return;
                // Session and bindings lived in the old process. With m_bound empty, the next
                // sync() finds the registrations missing and binds them afresh.
                m_session.clear();
                m_bound.clear();
                // The portal that was asked is gone: its answers will not come.
                for (const QPointer<PortalRequestWatch> &watch : std::as_const(m_pendingRequests)) {
                    if (watch && !watch->answered) {
                        watch->answered = true;
                        Q_EMIT watch->done();
                    }
                }
                if (!m_registrations.empty())
                    scheduleSync();
            });
    // QtDBus can marshal the shortcut list into a call only once both types are registered.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
    m_syncTimer.setSingleShot(true);
    m_syncTimer.setInterval(kShortcutsGather);
    connect(&m_syncTimer, &QTimer::timeout, this, [this] { detach(sync()); });
    if (!m_bus.isConnected())
        return;
    // By the portal's well-known name: whichever process owns it, now or after a restart.
    m_bus.connect(kShortcutsService, kShortcutsPath, kShortcutsInterface, u"Activated"_s, this,
                  SLOT(onActivated(QDBusMessage)));
    m_bus.connect(kShortcutsService, kShortcutsPath, kShortcutsInterface, u"ShortcutsChanged"_s, this,
                  SLOT(onShortcutsChanged(QDBusMessage)));
}

// Closing the session gives its shortcuts back to the desktop. NoBlock sends the call without
// waiting for a reply, so a portal that hangs does not delay the exit.
PortalGlobalShortcuts::~PortalGlobalShortcuts()
{
    if (!m_session.isEmpty() && QCoreApplication::instance() && m_bus.isConnected()) {
        m_bus.call(QDBusMessage::createMethodCall(kShortcutsService, m_session,
                                                  u"org.freedesktop.portal.Session"_s, u"Close"_s),
                   QDBus::NoBlock);
    }
}

// Only lower-case ASCII letters and digits are translated; another key gives an empty string, and
// sync() then sends no preferred trigger. Control, Shift and k become SHIFT+CTRL+k, whatever order
// the modifiers were given in.
QString PortalGlobalShortcuts::portalTrigger(const HotKey &hotKey)
{
    const bool letter = hotKey.key >= 'a' && hotKey.key <= 'z';
    const bool digit = hotKey.key >= '0' && hotKey.key <= '9';
    if (!letter && !digit)
        return {};
    QStringList parts;
    // The order of the shortcuts format's modifier list; keys are xkb key names.
    static const std::pair<HotKeyModifier, QString> order[] = {{HotKeyModifier::Shift, u"SHIFT"_s},
                                                               {HotKeyModifier::Control, u"CTRL"_s},
                                                               {HotKeyModifier::Alt, u"ALT"_s},
                                                               {HotKeyModifier::Meta, u"LOGO"_s}};
    for (const auto &[modifier, word] : order) {
        if (hotKey.modifiers.contains(modifier))
            parts << word;
    }
    parts << QString(QChar(hotKey.key));
    return parts.join(u'+');
}

QCoro::Task<bool> PortalGlobalShortcuts::isAvailable()
{
    // The remembered answer holds until the portal's owner changes, when the watcher resets it.
    if (m_available)
        co_return *m_available;
    if (!m_bus.isConnected()) {
        m_available = false;
        co_return false;
    }
    QPointer<PortalGlobalShortcuts> self(this);
    QDBusMessage get = QDBusMessage::createMethodCall(kShortcutsService, kShortcutsPath,
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    // Reading the version property shows whether the interface exists without opening a session or
    // a dialog.
    get.setArguments({kShortcutsInterface, u"version"_s});
    const QDBusMessage reply =
        co_await m_bus.asyncCall(get, int(std::chrono::milliseconds(kShortcutsCallLimit).count()));
    if (!self)
        co_return false;
    // A portal without a shortcuts backend for this desktop leaves the interface out; one that
    // is slow to start has not answered yet, and is asked again next time.
    const bool available = reply.type() == QDBusMessage::ReplyMessage;
    const QString error = reply.errorName();
    if (!available)
        qCInfo(lcPlatform).noquote() << "The desktop portal offers no global shortcuts:" << error
                                     << reply.errorMessage();
    // These errors are a definite no and are remembered. A timeout has another error name: it
    // returns false this time but leaves m_available unset.
    if (available || error == u"org.freedesktop.DBus.Error.UnknownInterface"_s ||
        error == u"org.freedesktop.DBus.Error.UnknownProperty"_s ||
        error == u"org.freedesktop.DBus.Error.ServiceUnknown"_s ||
        error == u"org.freedesktop.DBus.Error.InvalidArgs"_s)
        m_available = available;
    co_return available;
}

// Makes one portal call and waits for both of its answers: the method's reply, then the Response
// signal. Gives nullopt when the call fails, the answer is late or not 0, or this object is
// destroyed meanwhile. The parameters are taken by value because the coroutine may outlive the
// caller's temporaries.
QCoro::Task<std::optional<QVariantMap>> PortalGlobalShortcuts::request(QString method, QVariantList arguments,
                                                                       std::chrono::milliseconds limit)
{
    QPointer<PortalGlobalShortcuts> self(this);
    // The counter gives each request its own token and so its own path; an answer to an earlier
    // request cannot reach this watch.
    const QString token = sessionToken() + u'_' + QString::number(++m_requests);
    // The portal names the request after the caller and the token; listening before the call
    // catches an answer that comes at once.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    // A connection named :1.57 in process 4242 making its third request listens at
    // /org/freedesktop/portal/desktop/request/1_57/voxaly4242_3.
    QString path = u"/org/freedesktop/portal/desktop/request/"_s + sender + u'/' + token;
    auto watch = std::make_unique<PortalRequestWatch>();
    m_pendingRequests << QPointer<PortalRequestWatch>(watch.get());
    // Declared after the watch, the guard runs before the watch is destroyed, so the raw pointer
    // is still valid when it is looked up in the list.
    const auto forget = qScopeGuard([self, watched = watch.get()] {
        if (self)
            self->m_pendingRequests.removeAll(QPointer<PortalRequestWatch>(watched));
    });
    m_bus.connect(kShortcutsService, path, kShortcutsRequest, u"Response"_s, watch.get(),
                  SLOT(onResponse(QDBusMessage)));

    // Options the caller set, such as session_handle_token, are kept; handle_token is added and
    // the map goes back to the last place.
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : arguments.takeLast().toMap();
    options.insert(u"handle_token"_s, token);
    arguments << options;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kShortcutsService, kShortcutsPath, kShortcutsInterface, method);
    call.setArguments(arguments);
    const QDBusMessage reply =
        co_await m_bus.asyncCall(call, int(std::chrono::milliseconds(kShortcutsCallLimit).count()));
    if (!self)
        co_return std::nullopt;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcPlatform).noquote()
            << "The desktop portal refused" << method << ":" << reply.errorMessage();
        m_bus.disconnect(kShortcutsService, path, kShortcutsRequest, u"Response"_s, watch.get(),
                         SLOT(onResponse(QDBusMessage)));
        co_return std::nullopt;
    }
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    // An answer that is already in proves that the guessed path was right, so only an unanswered
    // request moves to the handle the portal returned.
    if (!watch->answered && !handle.isEmpty() && handle != path) {
        // A portal that names requests otherwise.
        m_bus.disconnect(kShortcutsService, path, kShortcutsRequest, u"Response"_s, watch.get(),
                         SLOT(onResponse(QDBusMessage)));
        path = handle;
        m_bus.connect(kShortcutsService, path, kShortcutsRequest, u"Response"_s, watch.get(),
                      SLOT(onResponse(QDBusMessage)));
    }
    // The answer may have arrived while the call's reply was awaited. Its done() is over by then,
    // and waiting for it would last until the limit.
    if (!watch->answered)
        co_await nextSignal(watch.get(), &PortalRequestWatch::done, limit);
    if (!self)
        co_return std::nullopt;
    m_bus.disconnect(kShortcutsService, path, kShortcutsRequest, u"Response"_s, watch.get(),
                     SLOT(onResponse(QDBusMessage)));
    if (!watch->answered) {
        qCWarning(lcPlatform).noquote() << "The desktop portal did not answer" << method;
        co_return std::nullopt;
    }
    // 0 means success; the portal gives 1 when the user cancelled.
    if (watch->response != 0) {
        qCWarning(lcPlatform).noquote()
            << "The desktop portal declined" << method << "( response" << watch->response << ")";
        co_return std::nullopt;
    }
    co_return watch->results;
}

// The session is opened on first need and reused until the portal changes hands. After a failure
// m_session stays empty, so the next round tries again.
QCoro::Task<bool> PortalGlobalShortcuts::ensureSession()
{
    if (!m_session.isEmpty())
        co_return true;
    QPointer<PortalGlobalShortcuts> self(this);
    const QVariantList arguments = sessionOptions();
    const std::optional<QVariantMap> results =
        co_await request(u"CreateSession"_s, arguments, kShortcutsAnswerLimit);
    if (!self || !results)
        co_return false;
    m_session = sessionPath(results->value(u"session_handle"_s));
    if (m_session.isEmpty())
        co_return false;
    qCInfo(lcPlatform).noquote() << u"Global shortcuts session opened with the desktop portal"_s;
    co_return true;
}

// Returns once the registration is listed, before the portal has bound it; settled() waits for the
// outcome. Throws HotKeyError when the portal offers no shortcuts.
QCoro::Task<> PortalGlobalShortcuts::registerHotKey(QString identifier, HotKey hotKey, HotKeyPurpose purpose,
                                                    std::function<void()> onKeyDown)
{
    QPointer<PortalGlobalShortcuts> self(this);
    if (!co_await isAvailable())
        throw HotKeyError("The desktop offers no global shortcuts");
    if (!self)
        co_return;
    // The name serves as the shortcut's id at the portal and comes back with a press; a purpose
    // without one falls back to the identifier.
    Registration registration{identifier, purpose.name.isEmpty() ? identifier : purpose.name,
                              purpose.description, portalTrigger(hotKey), std::move(onKeyDown)};
    // One registration per name: a pass that overlaps another leaves the last one's.
    std::erase_if(m_registrations, [&](const Registration &r) {
        return r.identifier == identifier || r.name == registration.name;
    });
    m_registrations.push_back(std::move(registration));
    scheduleSync();
    co_return;
}

QCoro::Task<> PortalGlobalShortcuts::unregister(QString identifier)
{
    // The session keeps what it was given; a press of a name nobody holds does nothing.
    std::erase_if(m_registrations, [&](const Registration &r) { return r.identifier == identifier; });
    co_return;
}

QCoro::Task<> PortalGlobalShortcuts::unregisterAll()
{
    // m_bound stays as it is and no sync is scheduled, so registering the same names, descriptions
    // and triggers again needs no new binding.
    m_registrations.clear();
    co_return;
}

QList<QString> PortalGlobalShortcuts::registeredIdentifiers() const
{
    QList<QString> identifiers;
    for (const Registration &r : m_registrations)
        identifiers << r.identifier;
    return identifiers;
}

void PortalGlobalShortcuts::scheduleSync()
{
    // Set now and not at the timeout, so that settled() also waits through the gathering time.
    m_dirty = true;
    // Starting a running timer sets it back: registrations at 0, 100 and 200 ms lead to one sync
    // at 450 ms.
    m_syncTimer.start();
}

// Waits until no round is pending or running, then gives the last round's result. With nothing to
// wait for it returns that result at once.
QCoro::Task<bool> PortalGlobalShortcuts::settled()
{
    QPointer<PortalGlobalShortcuts> self(this);
    // A loop, because another round may already be scheduled when synced() arrives.
    while (self && (m_dirty || m_syncing))
        co_await nextSignal(this, &PortalGlobalShortcuts::synced);
    co_return self &&m_lastBound;
}

QCoro::Task<> PortalGlobalShortcuts::sync()
{
    // Only one round may talk to the portal at a time. A timeout during a round leaves a note, and
    // the running loop goes round again.
    if (m_syncing) {
        m_syncAgain = true;
        co_return;
    }
    m_syncing = true;
    QPointer<PortalGlobalShortcuts> self(this);
    bool bound = false;
    do {
        // Cleared before the first wait: a registration that comes during the waits below sets
        // m_dirty again and is seen by the loop's condition.
        m_syncAgain = false;
        m_dirty = false;
        if (!co_await ensureSession()) {
            if (!self)
                co_return;
            break;
        }
        if (!self)
            co_return;
        // What the session must hold: everything registered now, and what it holds already
        // (a session cannot drop shortcuts, and binding replaces the whole list).
        QHash<QString, Bound> wanted = m_bound;
        // A registered name overrides its bound entry. With A and B bound, and B changed and C
        // registered, the list becomes A, the new B and C.
        for (const Registration &r : m_registrations)
            wanted.insert(r.name, Bound{r.description, r.trigger});
        // Nothing new to bind, so the portal is not asked and the user sees no needless dialog.
        // The continue still tests the loop's condition.
        if (wanted == m_bound) {
            bound = true;
            continue;
        }
        PortalShortcutList list;
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            QVariantMap properties{{u"description"_s, it->description}};
            if (!it->trigger.isEmpty())
                properties.insert(u"preferred_trigger"_s, it->trigger);
            list << PortalShortcut{it.key(), properties};
        }
        // QHash has no fixed order; sorting gives the portal the same order for the same
        // shortcuts.
        std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
        const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(m_session)),
                                     QVariant::fromValue(list), QString(), QVariantMap()};
        const std::optional<QVariantMap> results =
            co_await request(u"BindShortcuts"_s, arguments, kShortcutsBindLimit);
        if (!self)
            co_return;
        // A failed round is not repeated by itself, so a dialog the user declined does not come
        // straight back. m_bound is unchanged, and a later sync offers the list again.
        if (!results)
            break;
        m_bound = wanted;
        if (results->contains(u"shortcuts"_s)) {
            takeTriggers(shortcutsFrom(results->value(u"shortcuts"_s)));
        } else {
            // A portal that answers the binding without the keys it chose says them when asked.
            const QVariantList listing{QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap()};
            const std::optional<QVariantMap> listed =
                co_await request(u"ListShortcuts"_s, listing, kShortcutsAnswerLimit);
            if (!self)
                co_return;
            if (listed)
                takeTriggers(shortcutsFrom(listed->value(u"shortcuts"_s)));
        }
        qCInfo(lcPlatform) << "Bound" << list.size() << "global shortcuts with the desktop portal";
        bound = true;
    } while (m_syncAgain || m_dirty);
    m_syncing = false;
    // Registrations that came while a round failed are bound in a round of their own.
    if (m_syncAgain || m_dirty) {
        // scheduleSync() sets m_dirty, which takes over from this flag and keeps settled() waiting
        // for the new round.
        m_syncAgain = false;
        scheduleSync();
    }
    // Stored before the signal, since settled() resumes on synced() and then reads it.
    m_lastBound = bound;
    Q_EMIT synced(bound);
}

// Updates the ids in the list and leaves the others as they were; an empty description removes the
// entry. The text is the portal's own wording of the keys in effect, which may differ from the
// preferred trigger.
void PortalGlobalShortcuts::takeTriggers(const PortalShortcutList &shortcuts)
{
    for (const PortalShortcut &s : shortcuts) {
        const QString trigger = s.properties.value(u"trigger_description"_s).toString();
        if (trigger.isEmpty())
            m_triggers.remove(s.id);
        else
            m_triggers.insert(s.id, trigger);
    }
    HotKeyTriggers::instance().set(m_triggers);
}

void PortalGlobalShortcuts::onActivated(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // A message without arguments yields an empty path, which never equals an open session's, so
    // it is dropped here too.
    if (m_session.isEmpty() || arguments.value(0).value<QDBusObjectPath>().path() != m_session)
        return;
    const QString name = arguments.value(1).toString();
    // The last registration of a name holds it; copied, as the handler may register again.
    for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it) {
        if (it->name == name) {
            const std::function<void()> handler = it->onKeyDown;
            if (handler)
                handler();
            // The handler may have changed m_registrations, which would invalidate the iterator,
            // so the loop must not go on after the call.
            return;
        }
    }
}

// The keys can change at the desktop's side without a binding from here. Only the shown triggers
// are updated; m_bound holds the preferred ones, so no new binding follows.
void PortalGlobalShortcuts::onShortcutsChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (m_session.isEmpty() || arguments.value(0).value<QDBusObjectPath>().path() != m_session)
        return;
    takeTriggers(shortcutsFrom(arguments.value(1)));
}

} // namespace voxaly
