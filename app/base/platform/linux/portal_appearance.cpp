#include "portal_appearance.h"

#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>

#include "logging.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
const QString kPortalService = u"org.freedesktop.portal.Desktop"_s;
const QString kPortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString kSettingsInterface = u"org.freedesktop.portal.Settings"_s;
const QString kAppearanceNamespace = u"org.freedesktop.appearance"_s;
const QString kColorSchemeKey = u"color-scheme"_s;
// Long enough for the bus to start a portal on demand; a later start is caught by the watcher.
constexpr int kPortalTimeoutMs = 5000;

QDBusPendingCall callPortal(const QString &method)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, method);
    message.setArguments({kAppearanceNamespace, kColorSchemeKey});
    return QDBusConnection::sessionBus().asyncCall(message, kPortalTimeoutMs);
}

// Read wraps the value in one more variant than ReadOne, and some portals nest it deeper still.
QVariant unwrap(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<AppearanceFacility::ColorScheme> schemeFrom(const QVariant &value)
{
    bool ok = false;
    const uint number = unwrap(value).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return PortalAppearance::schemeOf(number);
}
} // namespace

PortalAppearance::PortalAppearance()
    : m_watcher(kPortalService, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForOwnerChange)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed by the portal's well-known name: the bus delivers the signal from whichever
    // process owns it, now or later.
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, u"SettingChanged"_s, this,
                SLOT(onSettingChanged(QDBusMessage)));
    // A portal that takes over from another (started with --replace) may see another scheme.
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                if (!newOwner.isEmpty())
                    detach(announceCurrent());
            });
}

AppearanceFacility::ColorScheme PortalAppearance::schemeOf(uint value)
{
    switch (value) {
    case 1:
        return ColorScheme::PreferDark;
    case 2:
        return ColorScheme::PreferLight;
    default:
        return ColorScheme::NoPreference;
    }
}

QCoro::Task<std::optional<AppearanceFacility::ColorScheme>> PortalAppearance::colorScheme()
{
    if (!QDBusConnection::sessionBus().isConnected())
        co_return std::optional<ColorScheme>();
    QDBusPendingCall readOne = callPortal(u"ReadOne"_s);
    QDBusMessage reply = co_await readOne;
    // Portals before version 2 of the interface have Read only.
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() == u"org.freedesktop.DBus.Error.UnknownMethod"_s) {
        QDBusPendingCall read = callPortal(u"Read"_s);
        reply = co_await read;
    }
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty()) {
        // No portal, or one without this setting: the desktop states no preference. Not a fault.
        qCDebug(lcPlatform).noquote() << "No colour scheme from the desktop portal:" << reply.errorName();
        co_return std::optional<ColorScheme>();
    }
    co_return schemeFrom(reply.arguments().constFirst());
}

void PortalAppearance::onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() != 3 || args.at(0).toString() != kAppearanceNamespace ||
        args.at(1).toString() != kColorSchemeKey)
        return;
    if (const auto scheme = schemeFrom(args.at(2)))
        Q_EMIT colorSchemeChanged(*scheme);
}

QCoro::Task<> PortalAppearance::announceCurrent()
{
    QPointer<PortalAppearance> self(this);
    const std::optional<ColorScheme> scheme = co_await colorScheme();
    if (self && scheme)
        Q_EMIT self->colorSchemeChanged(*scheme);
}

} // namespace voxaly
