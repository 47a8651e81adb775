/*
 * Asks the desktop's Secret Service over the session bus, without blocking, which items match a
 * service and key, and reads the text of one. Both entry points are coroutines that send a
 * SearchItems call and read its two lists of object paths, unlocked and locked. The count adds up
 * both lists; the lookup goes on to fetch the secret of an unlocked text item. A bus that is
 * missing, fails or answers in another shape gives an empty optional or the default outcome, not
 * an exception.
 */
#include "secret_service_items.h"

#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
// A search is answered from the daemon's index; it never prompts, nor does reading an
// unlocked item.
constexpr int kSearchTimeoutMs = 5000;

const QString kSecrets = u"org.freedesktop.secrets"_s;

struct Found
{
    // Object paths in the order the service replied; either list may be empty, which still counts
    // as an answer.
    QList<QDBusObjectPath> unlocked;
    QList<QDBusObjectPath> locked;
};

// Empty means the search itself failed, while a Found with two empty lists means nothing matched;
// lookUpSecretText relies on that difference. The arguments are taken by value because the
// coroutine is suspended while it waits for the reply.
QCoro::Task<std::optional<Found>> searchItems(QDBusConnection bus, QMap<QString, QString> attributes)
{
    QDBusMessage search = QDBusMessage::createMethodCall(
        kSecrets, u"/org/freedesktop/secrets"_s, u"org.freedesktop.Secret.Service"_s, u"SearchItems"_s);
    // The map can only be sent once its type is registered with Qt D-Bus, which both public
    // functions do before they search.
    search.setArguments({QVariant::fromValue(attributes)});
    QDBusPendingCall call = bus.asyncCall(search, kSearchTimeoutMs);
    const QDBusMessage reply = co_await call;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        co_return std::optional<Found>();
    // The reply holds the unlocked paths first and the locked ones second.
    co_return std::optional<Found>(Found{qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0)),
                                         qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1))});
}

/// Whether QtKeychain keeps its items in the Secret Service here: it prefers KWallet on a KDE
/// desktop, which it recognises by these variables.
bool qtKeychainUsesSecretService()
{
    // Being set is enough here; the values of these two are not looked at.
    if (qEnvironmentVariableIsSet("KDE_SESSION_VERSION") || qEnvironmentVariableIsSet("KDE_FULL_SESSION"))
        return false;
    // These two are searched for the text in any letter case, so a value such as "KDE" matches.
    for (const char *variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"}) {
        if (qEnvironmentVariable(variable).contains(u"kde"_s, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

/// The text of the unlocked @p item, through a session without transport encryption: the
/// secret goes only over this user's own session bus, as QtKeychain's would.
QCoro::Task<std::optional<QString>> secretText(QDBusConnection bus, QDBusObjectPath item)
{
    QDBusMessage open = QDBusMessage::createMethodCall(kSecrets, u"/org/freedesktop/secrets"_s,
                                                       u"org.freedesktop.Secret.Service"_s, u"OpenSession"_s);
    // The second argument is the algorithm's input, which "plain" has no use for, but the method's
    // signature still demands a variant.
    open.setArguments({u"plain"_s, QVariant::fromValue(QDBusVariant(QString()))});
    QDBusPendingCall opening = bus.asyncCall(open, kSearchTimeoutMs);
    const QDBusMessage opened = co_await opening;
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() != 2)
        co_return std::optional<QString>();
    // The first value returned is the algorithm's output, unused for "plain"; the second is the
    // session that GetSecret needs.
    const QDBusObjectPath session = qdbus_cast<QDBusObjectPath>(opened.arguments().at(1));

    QDBusMessage get = QDBusMessage::createMethodCall(kSecrets, item.path(), u"org.freedesktop.Secret.Item"_s,
                                                      u"GetSecret"_s);
    get.setArguments({QVariant::fromValue(session)});
    QDBusPendingCall getting = bus.asyncCall(get, kSearchTimeoutMs);
    const QDBusMessage answer = co_await getting;
    // Sent before the answer is examined, so the session is closed on the failure paths below too.
    // Nothing waits for a reply.
    bus.send(QDBusMessage::createMethodCall(kSecrets, session.path(), u"org.freedesktop.Secret.Session"_s,
                                            u"Close"_s));
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().size() != 1)
        co_return std::optional<QString>();
    // (oayays): the session, parameters, the value and its content type.
    const QDBusArgument secret = answer.arguments().at(0).value<QDBusArgument>();
    // The four variables must be read in the order and with the types of the structure, or the
    // demarshalling goes wrong.
    QDBusObjectPath from;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
    secret.beginStructure();
    secret >> from >> parameters >> value >> contentType;
    secret.endStructure();
    // A prefix test, so that a type with a parameter, such as "text/plain; charset=utf8", passes
    // as well.
    if (!contentType.startsWith(u"text/plain"_s))
        co_return std::optional<QString>();
    // QtKeychain reads the value as a C string.
    if (const qsizetype end = value.indexOf('\0'); end >= 0)
        value.truncate(end);
    co_return std::optional<QString>(QString::fromUtf8(value));
}
} // namespace

// Zero means the service answered and holds no match; an empty optional means there was no usable
// answer.
QCoro::Task<std::optional<int>> storedSecretItems(QString service, QString key)
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return std::optional<int>();
    QDBusMessage search =
        QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s,
                                       u"org.freedesktop.Secret.Service"_s, u"SearchItems"_s);
    // The attributes of QtKeychain's libsecret schema.
    const QMap<QString, QString> attributes{{u"server"_s, service}, {u"user"_s, key}};
    search.setArguments({QVariant::fromValue(attributes)});
    QDBusPendingCall call = bus.asyncCall(search, kSearchTimeoutMs);
    const QDBusMessage reply = co_await call;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        co_return std::optional<int>();
    // Both lists count: one unlocked and two locked items give 3.
    int count = 0;
    for (const QVariant &paths : reply.arguments())
        count += int(qdbus_cast<QList<QDBusObjectPath>>(paths).size());
    co_return std::optional<int>(count);
}

// Each doubtful case returns a default SecretTextLookup, whose outcome is AskQtKeychain, so the
// caller falls back instead of taking a failure for a missing secret.
QCoro::Task<SecretTextLookup> lookUpSecretText(QString service, QString key)
{
    using Outcome = SecretTextLookup::Outcome;
    if (!qtKeychainUsesSecretService())
        co_return SecretTextLookup{};
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return SecretTextLookup{};
    // QtKeychain's text items first, as its own lookup goes.
    const QMap<QString, QString> text{{u"server"_s, service}, {u"user"_s, key}, {u"type"_s, u"plaintext"_s}};
    auto searching = searchItems(bus, text);
    const std::optional<Found> found = co_await searching;
    if (!found)
        co_return SecretTextLookup{};
    // An unlocked match wins even when locked ones exist beside it, and with several unlocked
    // matches the first is read.
    if (!found->unlocked.isEmpty()) {
        auto reading = secretText(bus, found->unlocked.constFirst());
        const std::optional<QString> value = co_await reading;
        if (!value)
            co_return SecretTextLookup{};
        co_return SecretTextLookup{Outcome::Found, *value};
    }
    // A locked text item proves that something is stored, so the answer must not be NothingStored.
    if (!found->locked.isEmpty())
        co_return SecretTextLookup{};
    // Items of its other kinds (binary, maps) are QtKeychain's to read.
    const QMap<QString, QString> any{{u"server"_s, service}, {u"user"_s, key}};
    // The same search without the type attribute, so it also matches items filed under another
    // type.
    auto searchingAny = searchItems(bus, any);
    const std::optional<Found> anyFound = co_await searchingAny;
    if (!anyFound || !anyFound->unlocked.isEmpty() || !anyFound->locked.isEmpty())
        co_return SecretTextLookup{};
    // Reached only when both searches were answered and the second, wider one matched nothing,
    // locked or unlocked.
    co_return SecretTextLookup{Outcome::NothingStored, QString()};
}

} // namespace voxaly
