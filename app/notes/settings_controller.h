#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QVariantList>

#include <optional>
#include <utility>
#include <vector>

#include "controller.h"
#include "format_search_index.h"
#include "secure_model.h"
#include "user_detail_model.h"

namespace voxaly {

/// What the application knows about the signed-in user and the service's format catalogue;
/// refreshed when the home screen comes up.
class SettingsController : public Controller
{
    Q_OBJECT
    /// @brief A profile or catalogue request is running.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    /// @brief Whether a profile has been read.
    Q_PROPERTY(bool hasUserDetails READ hasUserDetails NOTIFY userDetailsChanged)
    /// @brief The profile's name, empty when absent.
    Q_PROPERTY(QString userName READ userName NOTIFY userDetailsChanged)
    /// @brief The profile's e-mail, empty when absent.
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY userDetailsChanged)
    /// @brief The profile picture's address, empty when the profile has no picture.
    Q_PROPERTY(QString userPicUrl READ userPicUrl NOTIFY userDetailsChanged)
    /// @brief The catalogue in the service's order: maps of id, title, category, emoji, svg.
    Q_PROPERTY(QVariantList secureList READ secureListForView NOTIFY secureListChanged)
    /// @brief The catalogue or the search's matches by category, in first-met order:
    /// maps of category and formats (each as in secureList).
    Q_PROPERTY(QVariantList groupedSecureList READ groupedSecureListForView NOTIFY groupedSecureListChanged)
    /// @brief The selected format's id, empty when none is selected.
    Q_PROPERTY(QString selectedSecureId READ selectedSecureId NOTIFY selectedSecureChanged)
public:
    using Group = std::pair<QString, std::vector<SecureModel>>;

    SettingsController();
    /// The registered instance, registered first when missing.
    static SettingsController *global();

    bool isLoading() const { return m_isLoading; }
    const std::optional<UserDetailModel> &userDetails() const { return m_userDetails; }
    bool hasUserDetails() const { return m_userDetails.has_value(); }
    QString userName() const;
    QString userEmail() const;
    QString userPicUrl() const;

    const std::vector<SecureModel> &secureList() const { return m_catalogue->formats(); }
    /// Replaces the catalogue (as a load does); the grouping stays until the next search.
    void setSecureList(std::vector<SecureModel> formats);
    /// The catalogue prepared for grouping and search.
    const std::shared_ptr<const FormatSearchIndex> &catalogue() const { return m_catalogue; }
    /// What the picker shows, as rows of the catalogue it was made from.
    const FormatGrouping &formatGrouping() const { return m_grouping; }
    /// The grouping with copies of the formats; made on first use after each change.
    const std::vector<Group> &groupedSecureList() const;
    const std::optional<SecureModel> &selectedSecure() const { return m_selectedSecure; }
    void setSelectedSecure(std::optional<SecureModel> format);
    QString selectedSecureId() const;
    QVariantList secureListForView() const;
    QVariantList groupedSecureListForView() const;

    /// The catalogue, then its grouping, then the profile (started, not waited for); then
    /// catalogueRefreshed().
    QCoro::Task<> refreshPage();
    QCoro::Task<> getMyDetails();
    QCoro::Task<> getTranscriptPromptSecureList();
    void groupSecureListByCategory();
    /// @brief Groups the formats whose title contains @p query (any case); all when empty.
    Q_INVOKABLE void searchSecureList(const QString &query);
    /// @brief Searches @p query half a second after the last call.
    Q_INVOKABLE void searchFormatFunction(const QString &query);
    bool isSelectedSecure(const SecureModel &format) const;
    /// @brief Whether the format with @p id is the selected one.
    Q_INVOKABLE bool isSelectedSecure(const QString &id) const;
    void toggleOptionSecure(const SecureModel &format);
    /// @brief Selects the format with @p id, or deselects it when it is the selected one.
    Q_INVOKABLE void toggleOptionSecure(const QString &id);

    /// Signs out locally, then tells the service; the user has confirmed it.
    QCoro::Task<> signOut();
    /// @brief The sign-out control: signOutAsked(), for the confirmation that comes first.
    Q_INVOKABLE void logout();
    /// @brief Opens the web profile settings of the signed-in user in the browser.
    Q_INVOKABLE void openProfileSettings();

    /// The web profile settings page, opened with a one-use @p code.
    static QString profileSettingsUrl(const QString &code);
    QCoro::Task<> openProfileSettingsPage();

    static constexpr int kSearchDelayMs = 500;

Q_SIGNALS:
    void isLoadingChanged();
    void userDetailsChanged();
    void secureListChanged();
    void groupedSecureListChanged();
    void selectedSecureChanged();
    /// The user asked to sign out; signOut() follows their confirmation.
    void signOutAsked();
    /// The profile or the catalogue the service sent could not be read.
    void readFailed(const QString &reason);
    /// refreshPage() has asked for the catalogue again, whether or not it came.
    void catalogueRefreshed();

private:
    void setLoading(bool loading);
    void setGrouping(FormatGrouping grouping);
    static QVariantMap formatForView(const SecureModel &format);

    bool m_isLoading = false;
    std::optional<UserDetailModel> m_userDetails;
    std::shared_ptr<const FormatSearchIndex> m_catalogue;
    FormatGrouping m_grouping;
    mutable std::optional<std::vector<Group>> m_groupedCopies;
    std::optional<SecureModel> m_selectedSecure;
    QPointer<QTimer> m_debounceTimer;
};

/// QML's SettingsController: the registered instance, never one of QML's own making.
struct SettingsControllerInQml
{
    Q_GADGET
    QML_FOREIGN(voxaly::SettingsController)
    QML_NAMED_ELEMENT(SettingsController)
    QML_SINGLETON
public:
    static SettingsController *create(QQmlEngine *, QJSEngine *)
    {
        return qmlSingleton(SettingsController::global());
    }
};

} // namespace voxaly
