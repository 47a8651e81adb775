/*
 * Drives the keyring by blocking D-Bus calls on the shared session connection, keeping no state of
 * its own. defaultCollection() turns the alias into an object path first; locking and unlocking
 * then act on that path and read the Locked property back, so their result reflects the collection
 * and not just the reply. Unlocking also opens a session, whose path travels in the Secret
 * structure with the password. refusePrompts() and allowPrompts() are a pair around a bus name.
 */
#include "secret_service_keyring.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QList>

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");

/// The Secret Service's (oayays) secret.
struct Secret
{
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// The order of the fields here is the order on the wire, so it has to match both the reading
// operator and the (oayays) signature.
QDBusArgument &operator<<(QDBusArgument &argument, const Secret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Secret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(Secret)

namespace voxaly::test {

namespace {
QDBusInterface service()
{
    return QDBusInterface(kService, kServicePath, kServiceInterface, QDBusConnection::sessionBus());
}

QDBusObjectPath defaultCollection()
{
    QDBusInterface secrets = service();
    const QDBusReply<QDBusObjectPath> alias =
        secrets.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    return alias.isValid() ? alias.value() : QDBusObjectPath();
}
} // namespace

bool SecretServiceKeyring::isDefaultCollectionLocked()
{
    const QDBusObjectPath collection = defaultCollection();
    // The service answers "/" when no collection has the alias. No collection counts as not
    // locked, so false alone does not prove that one is open.
    if (collection.path().isEmpty() || collection.path() == QLatin1String("/"))
        return false;
    QDBusInterface properties(kService, collection.path(),
                              QStringLiteral("org.freedesktop.Secret.Collection"),
                              QDBusConnection::sessionBus());
    // A property that cannot be read gives an invalid variant, which also reads as false.
    return properties.property("Locked").toBool();
}

bool SecretServiceKeyring::lockDefaultCollection()
{
    const QDBusObjectPath collection = defaultCollection();
    if (collection.path().isEmpty())
        return false;
    QDBusInterface secrets = service();
    const QDBusMessage reply =
        secrets.call(QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{collection}));
    // A reply can also come with a prompt still to be answered, so the state itself is read back.
    return reply.type() == QDBusMessage::ReplyMessage && isDefaultCollectionLocked();
}

bool SecretServiceKeyring::unlockDefaultCollection()
{
    // Qt can only marshal Secret once it is registered; doing it again changes nothing.
    qDBusRegisterMetaType<Secret>();
    const QDBusObjectPath collection = defaultCollection();
    if (collection.path().isEmpty())
        return false;
    // The session belongs to this connection, so both calls go through the same one.
    QDBusInterface secrets = service();
    const QDBusMessage opened = secrets.call(QStringLiteral("OpenSession"), QStringLiteral("plain"),
                                             QVariant::fromValue(QDBusVariant(QString())));
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() != 2)
        return false;
    Secret master;
    master.session = opened.arguments().at(1).value<QDBusObjectPath>();
    // A plain session encrypts nothing, so the value is the password's own bytes and the
    // parameters stay empty.
    master.value = qEnvironmentVariable("VOXALY_TESTENV_KEYRING_PASSWORD").toUtf8();
    master.contentType = QStringLiteral("text/plain");
    QDBusInterface internal(kService, kServicePath,
                            QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                            QDBusConnection::sessionBus());
    const QDBusMessage unlocked = internal.call(QStringLiteral("UnlockWithMasterPassword"),
                                                QVariant::fromValue(collection), QVariant::fromValue(master));
    return unlocked.type() == QDBusMessage::ReplyMessage && !isDefaultCollectionLocked();
}

namespace {
const QString kPrompter = QStringLiteral("org.gnome.keyring.SystemPrompter");
}

bool SecretServiceKeyring::refusePrompts()
{
    // Only the name is taken and no prompter object is exported with it, so the keyring's calls to
    // it fail. The name stays taken until allowPrompts().
    return QDBusConnection::sessionBus().registerService(kPrompter);
}

void SecretServiceKeyring::allowPrompts()
{
    QDBusConnection::sessionBus().unregisterService(kPrompter);
}

int SecretServiceKeyring::itemCount(const QMap<QString, QString> &attributes)
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusInterface secrets = service();
    const QDBusMessage reply = secrets.call(QStringLiteral("SearchItems"), QVariant::fromValue(attributes));
    // -1 means that the search failed, which 0 would hide.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return -1;
    int count = 0;
    // SearchItems gives the unlocked and the locked matches as two lists; 2 in one and 1 in the
    // other make 3.
    for (const QVariant &list : reply.arguments()) {
        count += qdbus_cast<QList<QDBusObjectPath>>(list).size();
    }
    return count;
}

} // namespace voxaly::test
