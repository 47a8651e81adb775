#include "core/app_settings.h"

#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include "core/logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
const QString kDefaultOrigin = u"http://127.0.0.1:8780/"_s;

QString withTrailingSlash(QString url)
{
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}

QString pick(const QString &name, const QString &option, const char *env, const QSettings &file,
             const QString &fallback)
{
    QStringList candidates{option, qEnvironmentVariable(env), file.value(name).toString()};
    for (const QString &candidate : candidates) {
        if (candidate.isEmpty())
            continue;
        if (AppSettings::isAcceptableOrigin(candidate))
            return candidate;
        qCWarning(lcCore).noquote() << "Ignoring" << name << "that is neither https nor a loopback http origin:"
                                    << QUrl(candidate).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
    }
    return fallback;
}
} // namespace

AppSettings::AppSettings()
{
    load();
}

AppSettings &AppSettings::instance()
{
    static AppSettings *settings = new AppSettings;
    return *settings;
}

AppSettings *AppSettings::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QString AppSettings::configFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/config.ini"_s;
}

bool AppSettings::isAcceptableOrigin(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    if (parsed.scheme() == u"https"_s)
        return true;
    if (parsed.scheme() != u"http"_s)
        return false;
    if (parsed.host() == u"localhost"_s)
        return true;
    const QHostAddress address(parsed.host());
    return !address.isNull() && address.isLoopback();
}

void AppSettings::load(const Overrides &overrides)
{
    const QSettings file(configFilePath(), QSettings::IniFormat);
    m_apiBaseUrl = withTrailingSlash(
        pick(u"apiBaseUrl"_s, overrides.apiBaseUrl, "VOXALY_API_BASE_URL", file, kDefaultOrigin + u"v1/"_s));
    m_webAppUrl = withTrailingSlash(
        pick(u"webAppUrl"_s, overrides.webAppUrl, "VOXALY_WEB_APP_URL", file, kDefaultOrigin + u"app/"_s));
    m_websiteUrl = pick(u"websiteUrl"_s, overrides.websiteUrl, "VOXALY_WEBSITE_URL", file, kDefaultOrigin + u"site"_s);
    if (m_websiteUrl.endsWith(u'/'))
        m_websiteUrl.chop(1);
}

} // namespace voxaly
