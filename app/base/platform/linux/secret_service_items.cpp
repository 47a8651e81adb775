#include "secret_service_items.h"

#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
// A search is answered from the daemon's index; it never prompts.
constexpr int kSearchTimeoutMs = 5000;
} // namespace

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
    int count = 0;
    for (const QVariant &paths : reply.arguments())
        count += int(qdbus_cast<QList<QDBusObjectPath>>(paths).size());
    co_return std::optional<int>(count);
}

} // namespace voxaly
