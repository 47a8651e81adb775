#include "controller/settings_controller.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "core/app_settings.h"
#include "core/controller_registry.h"
#include "core/logging.h"
#include "core/navigator.h"
#include "core/task.h"
#include "model/secure_list_model.h"
#include "service/app_translation.h"
#include "service/auth_service.h"
#include "service/network_repository.h"
#include "service/preferences_util.h"
#include "utils/common_dialog.h"
#include "utils/common_method.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
QCoro::Task<> sendLogout(Json body)
{
    co_await NetworkRepository::instance().authLogout(std::move(body));
}

/// The device description in the service's key order.
Json deviceDataJson(const QVariantMap &data)
{
    Json json = Json::object();
    for (const QString &key : {u"code"_s, u"os"_s, u"browser"_s, u"model"_s}) {
        if (!data.contains(key))
            continue;
        const QVariant value = data.value(key);
        json[key.toStdString()] = value.isNull() ? Json() : Json(value.toString().toStdString());
    }
    return json;
}
} // namespace

SettingsController::SettingsController() = default;

SettingsController *SettingsController::global()
{
    return ControllerRegistry::instance().ensure<SettingsController>();
}

void SettingsController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

QString SettingsController::userName() const
{
    return m_userDetails ? m_userDetails->name.value_or(QString()) : QString();
}

QString SettingsController::userEmail() const
{
    return m_userDetails ? m_userDetails->email.value_or(QString()) : QString();
}

QString SettingsController::userPicUrl() const
{
    if (!m_userDetails)
        return {};
    const QString pic = SecureModel::textOf(m_userDetails->pic);
    return pic.isEmpty() ? QString() : NetworkRepository::netWorkFileUrl() + pic;
}

QString SettingsController::selectedSecureId() const
{
    return m_selectedSecure ? m_selectedSecure->idText() : QString();
}

void SettingsController::setSelectedSecure(std::optional<SecureModel> format)
{
    const bool changed = format.has_value() != m_selectedSecure.has_value() ||
                         (format && format->toJson() != m_selectedSecure->toJson());
    m_selectedSecure = std::move(format);
    if (changed)
        Q_EMIT selectedSecureChanged();
}

QVariantMap SettingsController::formatForView(const SecureModel &format)
{
    return {{u"id"_s, format.idText()},
            {u"title"_s, format.titleText()},
            {u"category"_s, format.categoryText()},
            {u"emoji"_s, format.emojiText()},
            {u"svg"_s, format.svgText()}};
}

QVariantList SettingsController::secureListForView() const
{
    QVariantList list;
    list.reserve(qsizetype(m_secureList.size()));
    for (const SecureModel &format : m_secureList)
        list.append(formatForView(format));
    return list;
}

QVariantList SettingsController::groupedSecureListForView() const
{
    QVariantList groups;
    for (const auto &[category, formats] : m_groupedSecureList) {
        QVariantList items;
        for (const SecureModel &format : formats)
            items.append(formatForView(format));
        groups.append(QVariantMap{{u"category"_s, category}, {u"formats"_s, items}});
    }
    return groups;
}

QCoro::Task<> SettingsController::refreshPage()
{
    QPointer<SettingsController> self(this);
    co_await getTranscriptPromptSecureList();
    if (!self)
        co_return;
    groupSecureListByCategory();
    detach(getMyDetails());
}

QCoro::Task<> SettingsController::getMyDetails()
{
    QPointer<SettingsController> self(this);
    setLoading(true);
    try {
        const std::optional<Json> answer = co_await NetworkRepository::instance().getMyDetails();
        if (self && answer) {
            UserDetailModel profile = userDetailModelFromJson(QString::fromStdString(answer->dump()));
            const QString id = profile.id.value_or(u"0"_s);
            std::optional<SecureModel> defaultPrompt = profile.defaultPrompt;
            m_userDetails = std::move(profile);
            Q_EMIT userDetailsChanged();
            co_await PreferencesUtil::saveUserId(id);
            if (self)
                setSelectedSecure(std::move(defaultPrompt));
        }
    } catch (const std::exception &e) {
        CommonMethod::showNotice(u"Error"_s, QString::fromUtf8(e.what()));
    }
    if (self)
        setLoading(false);
}

QCoro::Task<> SettingsController::getTranscriptPromptSecureList()
{
    QPointer<SettingsController> self(this);
    setLoading(true);
    try {
        Json body = Json::object();
        body["skip"] = 0;
        body["limit"] = 50000;
        body["search"] = "";
        const std::optional<Json> answer =
            co_await NetworkRepository::instance().getTranscriptPromptSecureList(std::move(body));
        if (self && answer) {
            SecureListModel page = secureListModelFromJson(QString::fromStdString(answer->dump()));
            m_secureList = page.d.value_or(std::vector<SecureModel>());
            Q_EMIT secureListChanged();
        }
    } catch (const std::exception &e) {
        CommonMethod::showNotice(u"Error"_s, QString::fromUtf8(e.what()));
    }
    if (self)
        setLoading(false);
}

std::vector<SettingsController::Group> SettingsController::group(const std::vector<SecureModel> &formats)
{
    std::vector<Group> groups;
    for (const SecureModel &format : formats) {
        const QString category = format.categoryText();
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.first == category; });
        if (it == groups.end())
            groups.emplace_back(category, std::vector<SecureModel>{format});
        else
            it->second.push_back(format);
    }
    return groups;
}

void SettingsController::groupSecureListByCategory()
{
    m_groupedSecureList = group(m_secureList);
    Q_EMIT groupedSecureListChanged();
}

void SettingsController::searchSecureList(const QString &query)
{
    if (query.isEmpty()) {
        groupSecureListByCategory();
        return;
    }
    const QString needle = query.toLower();
    std::vector<SecureModel> matches;
    for (const SecureModel &format : m_secureList) {
        if (format.titleText().toLower().contains(needle))
            matches.push_back(format);
    }
    m_groupedSecureList = group(matches);
    Q_EMIT groupedSecureListChanged();
}

void SettingsController::searchFormatFunction(const QString &query)
{
    if (m_debounceTimer)
        m_debounceTimer->deleteLater();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(kSearchDelayMs);
    connect(timer, &QTimer::timeout, this, [this, timer, query] {
        timer->deleteLater();
        searchSecureList(query);
    });
    m_debounceTimer = timer;
    timer->start();
}

bool SettingsController::isSelectedSecure(const SecureModel &format) const
{
    return m_selectedSecure && m_selectedSecure->id == format.id;
}

bool SettingsController::isSelectedSecure(const QString &id) const
{
    return m_selectedSecure && m_selectedSecure->idText() == id;
}

void SettingsController::toggleOptionSecure(const SecureModel &format)
{
    if (isSelectedSecure(format))
        setSelectedSecure(std::nullopt);
    else
        setSelectedSecure(format);
}

void SettingsController::toggleOptionSecure(const QString &id)
{
    for (const SecureModel &format : m_secureList) {
        if (format.idText() == id) {
            toggleOptionSecure(format);
            return;
        }
    }
}

QCoro::Task<> SettingsController::authLogout()
{
    const QVariantMap device = co_await CommonMethod::getDeviceData();
    Json body = Json::object();
    body["deviceData"] = deviceDataJson(device);

    const AppTranslation &tr = AppTranslation::instance();
    CommonDialog::Options options;
    options.showCancelButton = true;
    std::function<void()> onConfirm = [body] {
        Navigator::instance().back();
        detach(AuthService::logOutUser());
        detach(sendLogout(body));
    };
    QString button = tr.tr(u"logout"_s);
    std::optional<QString> message = tr.tr(u"logout_message"_s);
    QString title = tr.tr(u"confirm_logout"_s);
    co_await CommonDialog::show(std::move(button), std::move(message), std::move(onConfirm), std::move(title),
                                std::move(options));
}

void SettingsController::logout()
{
    detach(authLogout());
}

QString SettingsController::profileSettingsUrl(const QString &code)
{
    return AppSettings::instance().webAppUrl() + u"settings/general?code="_s +
           QString::fromLatin1(QUrl::toPercentEncoding(code));
}

QCoro::Task<> SettingsController::openProfileSettingsPage()
{
    // A one-use code instead of the session token: the address shows in the browser's
    // command line and history.
    const std::optional<QString> code = co_await NetworkRepository::instance().webCode();
    if (!code)
        co_return;
    co_await CommonMethod::launchURL(profileSettingsUrl(*code));
}

void SettingsController::openProfileSettings()
{
    detach(openProfileSettingsPage());
}

} // namespace voxaly
