/*
 * Settles the three service origins the app talks to and keeps a record of the values it turned
 * down. The constructor resolves once without command-line values, so the getters have usable
 * results before load() runs; load() then resolves again with the options and logs the refusals.
 * Both go through resolve(), which hands pick() an ordered candidate list per origin, and pick()
 * asks refusalReason() about each non-empty one until one passes. The properties are CONSTANT, so
 * QML bindings are not told of a later change: load() has to run before QML reads them.
 */
#include "app_settings.h"

#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include "logging.h"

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

struct Candidate
{
    QString value;
    QString source;
};

QString pick(const QString &name, const QList<Candidate> &candidates, const QString &fallback,
             QList<AppSettings::Refusal> &refusals)
{
    // List order is precedence: the first value that passes wins and later ones are not examined.
    for (const Candidate &candidate : candidates) {
        // An unset option, variable or file key arrives as an empty string, so it is skipped
        // without counting as a refusal.
        if (candidate.value.isEmpty())
            continue;
        const QString reason = AppSettings::refusalReason(candidate.value);
        if (reason.isEmpty())
            return candidate.value;
        // The address goes to the log and to the user, so a password or query typed into it is
        // removed first.
        refusals.append({name, candidate.source,
                         QUrl(candidate.value).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString(),
                         reason, QString()});
    }
    for (AppSettings::Refusal &refusal : refusals) {
        if (refusal.name == name)
            refusal.used = fallback;
    }
    return fallback;
}
} // namespace

AppSettings::AppSettings()
{
    // Quietly: the command line's load() follows and reports what it refuses.
    resolve({});
}

AppSettings &AppSettings::instance()
{
    // Allocated once and not deleted, so the reference stays valid during static destruction.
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
    // The folder depends on the organization and application names, so these must be set before
    // the first instance().
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/config.ini"_s;
}

QString AppSettings::refusalReason(const QString &url)
{
    // Text without a scheme, such as a bare host name, parses as a relative path with an empty
    // host and is turned down here.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return u"it is not a web address"_s;
    if (parsed.scheme() == u"https"_s)
        return {};
    if (parsed.scheme() != u"http"_s)
        return u"only https addresses are used"_s;
    if (parsed.host() == u"localhost"_s)
        return {};
    const QHostAddress address(parsed.host());
    if (!address.isNull() && address.isLoopback())
        return {};
    return u"plain http is used only for this computer; other hosts need https"_s;
}

bool AppSettings::isAcceptableOrigin(const QString &url)
{
    return refusalReason(url).isEmpty();
}

void AppSettings::resolve(const Overrides &overrides)
{
    const QSettings file(configFilePath(), QSettings::IniFormat);
    const QString fromFile = u"the config file "_s + configFilePath();
    const auto candidates = [&](const QString &name, const QString &option, const QString &optionName,
                                const char *env) {
        return QList<Candidate>{{option, u"the option --"_s + optionName},
                                {qEnvironmentVariable(env), u"the variable "_s + QString::fromLatin1(env)},
                                {file.value(name).toString(), fromFile}};
    };
    // resolve() runs more than once; without this, earlier refusals would be listed again.
    m_refusals.clear();
    m_apiBaseUrl = withTrailingSlash(
        pick(u"apiBaseUrl"_s,
             candidates(u"apiBaseUrl"_s, overrides.apiBaseUrl, u"api-base-url"_s, "VOXALY_API_BASE_URL"),
             kDefaultOrigin + u"v1/"_s, m_refusals));
    m_webAppUrl = withTrailingSlash(
        pick(u"webAppUrl"_s,
             candidates(u"webAppUrl"_s, overrides.webAppUrl, u"web-app-url"_s, "VOXALY_WEB_APP_URL"),
             kDefaultOrigin + u"app/"_s, m_refusals));
    m_websiteUrl =
        pick(u"websiteUrl"_s,
             candidates(u"websiteUrl"_s, overrides.websiteUrl, u"website-url"_s, "VOXALY_WEBSITE_URL"),
             kDefaultOrigin + u"site"_s, m_refusals);
    // Stored without the final slash, unlike the other two origins.
    if (m_websiteUrl.endsWith(u'/'))
        m_websiteUrl.chop(1);
}

void AppSettings::load(const Overrides &overrides)
{
    resolve(overrides);
    for (const Refusal &refusal : std::as_const(m_refusals)) {
        qCWarning(lcCore).noquote() << "Ignoring" << refusal.name << refusal.address << "from"
                                    << refusal.source << "-" << refusal.reason;
    }
}

QString AppSettings::refusalMessage() const
{
    QStringList lines;
    for (const Refusal &refusal : m_refusals) {
        // The four values go in with one arg() call, so a percent sequence inside an address is
        // not taken for a placeholder.
        lines << u"%1 from %2 is not used: %3. The app uses %4 instead."_s.arg(
            refusal.address, refusal.source, refusal.reason, refusal.used);
    }
    if (lines.isEmpty())
        return {};
    return lines.join(u"\n\n"_s) + u"\n\nCorrect the address and start the app again."_s;
}

} // namespace voxaly
