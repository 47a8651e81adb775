#include "controller/settings_controller.h"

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
#include "service/tray_service.h"
#include "utils/common_dialog.h"
#include "utils/common_method.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
// The service ends the session only once this computer has forgotten it: a token that stays
// in a locked keyring must still work.
QCoro::Task<> signOut(Json body)
{
    // Read first: once forgotten, the token is in no header the next requests start from.
    auto reading = PreferencesUtil::getUserToken();
    const std::optional<QString> token = co_await reading;
    auto forgetting = AuthService::logOutUser(std::nullopt);
    if (!co_await forgetting)
        co_return;
    if (token) {
        auto telling = NetworkRepository::instance().authLogoutAs(*token, std::move(body));
        co_await telling;
        co_return;
    }
    auto telling = NetworkRepository::instance().authLogout(std::move(body));
    [[maybe_unused]] const ServiceResult<Json> told = co_await telling;
}

} // namespace

SettingsController::SettingsController()
    : m_catalogue(FormatSearchIndex::build({})), m_grouping{m_catalogue, {}}
{
}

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
    list.reserve(qsizetype(secureList().size()));
    for (const SecureModel &format : secureList())
        list.append(formatForView(format));
    return list;
}

QVariantList SettingsController::groupedSecureListForView() const
{
    const FormatSearchIndex &catalogue = *m_grouping.catalogue;
    QVariantList groups;
    for (const FormatGrouping::Group &group : m_grouping.groups) {
        QVariantList items;
        for (const int row : group.rows)
            items.append(formatForView(catalogue.formats()[size_t(row)]));
        groups.append(
            QVariantMap{{u"category"_s, catalogue.categoryName(group.category)}, {u"formats"_s, items}});
    }
    return groups;
}

const std::vector<SettingsController::Group> &SettingsController::groupedSecureList() const
{
    if (!m_groupedCopies) {
        const FormatSearchIndex &catalogue = *m_grouping.catalogue;
        std::vector<Group> groups;
        groups.reserve(m_grouping.groups.size());
        for (const FormatGrouping::Group &group : m_grouping.groups) {
            std::vector<SecureModel> formats;
            formats.reserve(group.rows.size());
            for (const int row : group.rows)
                formats.push_back(catalogue.formats()[size_t(row)]);
            groups.emplace_back(catalogue.categoryName(group.category), std::move(formats));
        }
        m_groupedCopies = std::move(groups);
    }
    return *m_groupedCopies;
}

void SettingsController::setSecureList(std::vector<SecureModel> formats)
{
    m_catalogue = FormatSearchIndex::build(std::move(formats));
    Q_EMIT secureListChanged();
}

void SettingsController::setGrouping(FormatGrouping grouping)
{
    m_grouping = std::move(grouping);
    m_groupedCopies.reset();
    Q_EMIT groupedSecureListChanged();
}

QCoro::Task<> SettingsController::refreshPage()
{
    QPointer<SettingsController> self(this);
    co_await getTranscriptPromptSecureList();
    if (!self)
        co_return;
    groupSecureListByCategory();
    detach(getMyDetails());
    try {
        co_await TrayService::instance().init();
    } catch (const std::exception &e) {
        qCDebug(lcCore).noquote() << "Tray init failed:" << e.what();
    }
}

QCoro::Task<> SettingsController::getMyDetails()
{
    QPointer<SettingsController> self(this);
    setLoading(true);
    try {
        const ServiceResult<Json> answer = co_await NetworkRepository::instance().getMyDetails();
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
        const ServiceResult<Json> answer =
            co_await NetworkRepository::instance().getTranscriptPromptSecureList(std::move(body));
        if (self && answer) {
            SecureListModel page = secureListModelFromJson(QString::fromStdString(answer->dump()));
            setSecureList(std::move(page.d).value_or(std::vector<SecureModel>()));
        }
    } catch (const std::exception &e) {
        CommonMethod::showNotice(u"Error"_s, QString::fromUtf8(e.what()));
    }
    if (self)
        setLoading(false);
}

void SettingsController::groupSecureListByCategory()
{
    setGrouping(m_catalogue->groupAll());
}

void SettingsController::searchSecureList(const QString &query)
{
    setGrouping(m_catalogue->search(query));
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
    const int row = m_catalogue->rowOf(id);
    if (row >= 0)
        toggleOptionSecure(m_catalogue->formats()[size_t(row)]);
}

QCoro::Task<> SettingsController::authLogout()
{
    const QVariantMap device = co_await CommonMethod::getDeviceData();
    Json body = Json::object();
    body["deviceData"] = CommonMethod::deviceDataJson(device);

    const AppTranslation &tr = AppTranslation::instance();
    CommonDialog::Options options;
    options.showCancelButton = true;
    std::function<void()> onConfirm = [body] {
        Navigator::instance().back();
        detach(signOut(body));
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
    const ServiceResult<QString> code = co_await NetworkRepository::instance().webCode();
    if (!code)
        co_return;
    co_await CommonMethod::launchURL(profileSettingsUrl(*code));
}

void SettingsController::openProfileSettings()
{
    detach(openProfileSettingsPage());
}

} // namespace voxaly
