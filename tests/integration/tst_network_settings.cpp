#include <QtTest>

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QDesktopServices>

#include "app_settings.h"
#include "app_translation.h"
#include "common_dialog.h"
#include "controller_registry.h"
#include "device_info.h"
#include "navigator.h"
#include "network_http.h"
#include "network_repository.h"
#include "notes_presenter.h"
#include "notice_queue.h"
#include "preferences_util.h"
#include "presenter.h"
#include "settings_controller.h"

#include "secret_service_keyring.h"
#include "test_devserver.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

/// Records what the application asks the browser to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// The settings controller's profile, catalogue and sign-out against the development service.
class SettingsControllerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void refreshLoadsTheCatalogueAndProfile();
    void profileReading_data();
    void profileReading();
    void failedProfileKeepsPreviousValues_data();
    void failedProfileKeepsPreviousValues();
    void search_data();
    void search();
    void typingRunsOneSearch();
    void toggleSelection();
    void signOutCancelled();
    void signOutConfirmed();
    void signOutWithALockedKeyring();
    void profileSettingsCarryAOneUseCode();

private:
    void signIn(QUrlQuery query = {});
    QString m_token;
    TestDevserver m_server;
    /// A fresh controller, reached through the registry as the screens reach it.
    static SettingsController &freshSettings();
    // Show what the services and the controller report, as beside the root view.
    Presenter m_presenter;
    NotesPresenter m_notesPresenter;
    UrlRecorder m_browser;
};

void SettingsControllerTest::initTestCase()
{
    QVERIFY(m_server.start());
    QCoro::waitFor(AppTranslation::instance().loadJson());
    AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    QDesktopServices::setUrlHandler(u"http"_s, &m_browser, "open");
}

void SettingsControllerTest::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(u"http"_s);
}

void SettingsControllerTest::signIn(QUrlQuery query)
{
    m_token = m_server.signIn(u"  mARY  ann lee "_s, u"mary@example.test"_s, query);
    QVERIFY(!m_token.isEmpty());
    QVERIFY(QCoro::waitFor(PreferencesUtil::storeUserToken(m_token)));
    QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
}

SettingsController &SettingsControllerTest::freshSettings()
{
    ControllerRegistry::instance().remove<SettingsController>();
    return *SettingsController::global();
}

void SettingsControllerTest::init()
{
    NoticeQueue::instance().clear();
    m_server.clearFaults();
    m_server.clearRequests();
    Navigator::instance().replaceAll(u"MainHomeScreen"_s);
    m_browser.opened.clear();
    signIn();
}

void SettingsControllerTest::refreshLoadsTheCatalogueAndProfile()
{
    SettingsController &settings = freshSettings();
    QSignalSpy loading(&settings, &SettingsController::isLoadingChanged);
    QCoro::waitFor(settings.refreshPage());
    QTRY_VERIFY(settings.hasUserDetails());
    QTRY_VERIFY(!settings.isLoading());
    QVERIFY(loading.count() >= 2);

    const auto &list = settings.secureList();
    QVERIFY(list.size() >= 10);
    // Groups follow the order in which the catalogue first names each category.
    QStringList firstMet;
    for (const SecureModel &format : list) {
        if (!firstMet.contains(format.categoryText()))
            firstMet << format.categoryText();
    }
    QStringList grouped;
    size_t total = 0;
    for (const auto &[category, formats] : settings.groupedSecureList()) {
        grouped << category;
        total += formats.size();
        for (const SecureModel &format : formats)
            QCOMPARE(format.categoryText(), category);
    }
    QCOMPARE(grouped, firstMet);
    QCOMPARE(total, list.size());
    // A format listed apart from its category's others still joins its group.
    QCOMPARE(list.back().categoryText(), u"Summaries"_s);
    QCOMPARE(settings.groupedSecureList().front().first, u"Summaries"_s);
    QCOMPARE(settings.groupedSecureList().front().second.back().idText(), list.back().idText());

    QCOMPARE(settings.userName(), u"Mary  Ann Lee"_s);
    QCOMPARE(settings.userEmail(), u"mary@example.test"_s);
    QCOMPARE(QCoro::waitFor(PreferencesUtil::getUserId()), settings.userDetails()->id);
    QCOMPARE(settings.groupedSecureListForView().size(), grouped.size());
}

void SettingsControllerTest::profileReading_data()
{
    QTest::addColumn<QString>("defaultPrompt"); // "first": the catalogue's first format
    QTest::addColumn<QString>("pic");
    QTest::newRow("default format and picture") << u"first"_s << u"yes"_s;
    QTest::newRow("neither") << u"none"_s << u"none"_s;
}

void SettingsControllerTest::profileReading()
{
    QFETCH(QString, defaultPrompt);
    QFETCH(QString, pic);
    SettingsController &settings = freshSettings();
    QCoro::waitFor(settings.getTranscriptPromptSecureList());
    const QString firstId = settings.secureList().front().idText();

    QUrlQuery query;
    query.addQueryItem(u"defaultPrompt"_s, defaultPrompt == u"first"_s ? firstId : defaultPrompt);
    query.addQueryItem(u"pic"_s, pic);
    signIn(query);
    // A choice made before the profile arrives is replaced by the profile's default.
    settings.toggleOptionSecure(settings.secureList().back().idText());
    QCoro::waitFor(settings.getMyDetails());

    QVERIFY(settings.hasUserDetails());
    if (defaultPrompt == u"first"_s) {
        QCOMPARE(settings.selectedSecureId(), firstId);
        QVERIFY(settings.isSelectedSecure(firstId));
    } else {
        QVERIFY(!settings.selectedSecure());
        QCOMPARE(settings.selectedSecureId(), QString());
    }
    if (pic == u"yes"_s) {
        QVERIFY(settings.userPicUrl().startsWith(NetworkRepository::netWorkFileUrl()));
        QVERIFY(settings.userPicUrl().size() > NetworkRepository::netWorkFileUrl().size());
    } else {
        QCOMPARE(settings.userPicUrl(), QString());
    }
}

void SettingsControllerTest::failedProfileKeepsPreviousValues_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("notice");
    QTest::newRow("server error") << u"status=500;body=none"_s << u"Server error occurred"_s;
    QTest::newRow("unreadable profile") << uR"(status=200;body={"_id":"x","name":5})"_s << u"name"_s;
}

void SettingsControllerTest::failedProfileKeepsPreviousValues()
{
    QFETCH(QString, fault);
    QFETCH(QString, notice);
    SettingsController &settings = freshSettings();
    QCoro::waitFor(settings.getMyDetails());
    const auto before = settings.userDetails()->toJson();
    const auto userId = QCoro::waitFor(PreferencesUtil::getUserId());
    settings.setSelectedSecure(std::nullopt);

    QVERIFY(m_server.queueFault(u"/v1/user/get-my-details"_s, fault));
    QSignalSpy notices(&NoticeQueue::instance(), &NoticeQueue::noticeShown);
    QCoro::waitFor(settings.getMyDetails());
    QVERIFY(!settings.isLoading());
    QCOMPARE(settings.userDetails()->toJson().dump(), before.dump());
    QCOMPARE(QCoro::waitFor(PreferencesUtil::getUserId()), userId);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), u"Error"_s);
    QVERIFY(notices.at(0).at(1).toString().contains(notice));
}

void SettingsControllerTest::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("categories");
    QTest::newRow("any case") << u"LIST"_s << QStringList{u"To-Do List"_s, u"Shopping List"_s}
                              << QStringList{u"Tasks"_s};
    QTest::newRow("category name only") << u"meetings"_s << QStringList() << QStringList();
}

void SettingsControllerTest::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, categories);
    SettingsController &settings = freshSettings();
    QCoro::waitFor(settings.getTranscriptPromptSecureList());

    settings.searchSecureList(query);
    QStringList foundTitles;
    QStringList foundCategories;
    for (const auto &[category, formats] : settings.groupedSecureList()) {
        foundCategories << category;
        for (const SecureModel &format : formats)
            foundTitles << format.titleText();
    }
    QCOMPARE(foundTitles, titles);
    QCOMPARE(foundCategories, categories);

    settings.searchSecureList(QString());
    size_t total = 0;
    for (const auto &group : settings.groupedSecureList())
        total += group.second.size();
    QCOMPARE(total, settings.secureList().size());
}

void SettingsControllerTest::typingRunsOneSearch()
{
    SettingsController &settings = freshSettings();
    QCoro::waitFor(settings.getTranscriptPromptSecureList());
    QSignalSpy searches(&settings, &SettingsController::groupedSecureListChanged);
    for (const QString &typed : {u"s"_s, u"sh"_s, u"sho"_s, u"shop"_s, u"shopp"_s})
        settings.searchFormatFunction(typed);
    QVERIFY(searches.wait(5000));
    QTest::qWait(SettingsController::kSearchDelayMs * 2);
    QCOMPARE(searches.count(), 1);
    QCOMPARE(settings.groupedSecureList().size(), size_t(1));
    QCOMPARE(settings.groupedSecureList().front().second.front().titleText(), u"Shopping List"_s);
}

void SettingsControllerTest::toggleSelection()
{
    SettingsController &settings = freshSettings();
    QCoro::waitFor(settings.getTranscriptPromptSecureList());
    const QString a = settings.secureList().at(0).idText();
    const QString b = settings.secureList().at(1).idText();
    QSignalSpy changes(&settings, &SettingsController::selectedSecureChanged);

    settings.toggleOptionSecure(a);
    QCOMPARE(settings.selectedSecureId(), a);
    settings.toggleOptionSecure(b);
    QCOMPARE(settings.selectedSecureId(), b);
    QVERIFY(!settings.isSelectedSecure(a));
    settings.toggleOptionSecure(b);
    QVERIFY(!settings.selectedSecure());
    QCOMPARE(changes.count(), 3);
}

void SettingsControllerTest::signOutCancelled()
{
    SettingsController &settings = freshSettings();
    settings.logout();
    QTRY_COMPARE(CommonDialog::instance().dialogs().size(), 1);
    auto *dialog = static_cast<DialogItem *>(CommonDialog::instance().dialogs().constFirst());
    const QStringList shown{dialog->title, dialog->messageText(), dialog->buttonTitle};
    const bool cancellable = dialog->showCancelButton;
    dialog->cancel();
    QVERIFY(CommonDialog::instance().dialogs().isEmpty());
    QCOMPARE(shown, (QStringList{u"Confirm Logout"_s, u"Are you sure you want to log out?"_s, u"Logout"_s}));
    QVERIFY(cancellable);

    QCOMPARE(QCoro::waitFor(PreferencesUtil::getUserToken()), std::optional<QString>(m_token));
    QCOMPARE(Navigator::instance().top()->screen, u"MainHomeScreen"_s);
    for (const auto &request : m_server.requests())
        QVERIFY(request.toObject().value(u"path"_s).toString() != u"/v1/auth/logout"_s);
}

void SettingsControllerTest::signOutConfirmed()
{
    SettingsController &settings = freshSettings();
    settings.logout();
    QTRY_COMPARE(CommonDialog::instance().dialogs().size(), 1);
    static_cast<DialogItem *>(CommonDialog::instance().dialogs().constFirst())->confirm();

    QTRY_COMPARE(Navigator::instance().top()->screen, u"LandPage"_s);
    QTRY_VERIFY(!QCoro::waitFor(PreferencesUtil::getUserToken()));
    QJsonObject logout;
    QTRY_VERIFY([&] {
        for (const auto &request : m_server.requests()) {
            if (request.toObject().value(u"path"_s).toString() == u"/v1/auth/logout"_s)
                logout = request.toObject();
        }
        return !logout.isEmpty();
    }());
    // Sent after the token was removed, authorised by the base headers.
    QCOMPARE(logout.value(u"auth"_s).toString(), u"valid"_s);
    QCOMPARE(logout.value(u"status"_s).toInt(), 200);
    const QJsonObject device = logout.value(u"json"_s).toObject().value(u"deviceData"_s).toObject();
    QCOMPARE(device.value(u"browser"_s).toString(), u"Desktop"_s);
    QVERIFY(device.contains(u"os"_s));
    // The computer is named by this application's own id, never by its machine id.
    const QByteArray machineId = QSysInfo::machineUniqueId();
    if (!machineId.isEmpty()) {
        QCOMPARE(device.value(u"code"_s).toString(), appSpecificMachineId(machineId, kDeviceAppId).value());
        QVERIFY(
            device.value(u"code"_s).toString().compare(QString::fromLatin1(machineId), Qt::CaseInsensitive));
    }
}

void SettingsControllerTest::signOutWithALockedKeyring()
{
    using voxaly::test::SecretServiceKeyring;
    const QMap<QString, QString> tokenItem{{u"server"_s, u"Voxaly Desktop Companion"_s},
                                           {u"user"_s, u"userToken"_s}};
    QCOMPARE(SecretServiceKeyring::itemCount(tokenItem), 1);
    QCoro::waitFor(PreferencesUtil::saveUserId(u"user-42"_s));
    // The keyring locked, and its unlock prompt dismissed.
    QVERIFY(SecretServiceKeyring::refusePrompts());
    QVERIFY(SecretServiceKeyring::lockDefaultCollection());
    const auto unlock = qScopeGuard([] {
        SecretServiceKeyring::unlockDefaultCollection();
        SecretServiceKeyring::allowPrompts();
    });
    QSignalSpy signedOut(&ServiceEvents::instance(), &ServiceEvents::signedOut);
    QSignalSpy notices(&NoticeQueue::instance(), &NoticeQueue::noticeShown);

    SettingsController &settings = freshSettings();
    settings.logout();
    QTRY_COMPARE(CommonDialog::instance().dialogs().size(), 1);
    static_cast<DialogItem *>(CommonDialog::instance().dialogs().constFirst())->confirm();

    // The user is told, and nothing pretends the session is over.
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), u"Sign-out failed"_s);
    QCOMPARE(notices.at(0).at(1).toString(),
             u"You are still signed in: the session could not be removed from the secure store. "
             u"Unlock it and sign out again."_s);
    QCOMPARE(signedOut.count(), 0);
    QCOMPARE(Navigator::instance().top()->screen, u"MainHomeScreen"_s);
    QCOMPARE(QCoro::waitFor(PreferencesUtil::getUserId()), std::optional<QString>(u"user-42"_s));
    QCOMPARE(SecretServiceKeyring::itemCount(tokenItem), 1);
    // The service keeps the session too: the app still uses it.
    for (const auto &request : m_server.requests())
        QVERIFY(request.toObject().value(u"path"_s).toString() != u"/v1/auth/logout"_s);

    // Once the keyring is open again, the next start finds the user signed in.
    QVERIFY(SecretServiceKeyring::unlockDefaultCollection());
    QVERIFY2(QCoro::waitFor(PreferencesUtil::getUserToken()) == std::optional<QString>(m_token),
             "the session was not kept");
}

void SettingsControllerTest::profileSettingsCarryAOneUseCode()
{
    SettingsController &settings = freshSettings();
    settings.openProfileSettings();
    QTRY_COMPARE(m_browser.opened.size(), 1);
    const QUrl opened = m_browser.opened.constFirst();
    QCOMPARE(opened.adjusted(QUrl::RemoveQuery), QUrl(m_server.webAppUrl() + u"settings/general"_s));
    // The browser's command line and history never see the session token.
    QVERIFY(!opened.toString().contains(m_token));
    QVERIFY(!QUrlQuery(opened).hasQueryItem(u"token"_s));
    QVERIFY(!QUrlQuery(opened).queryItemValue(u"code"_s).isEmpty());

    // The page opens once with the code, as the browser would load it; a second load is refused.
    const auto load = [&opened] {
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(opened)));
        QCoro::waitFor(qCoro(reply.get()).waitForFinished());
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    QCOMPARE(load(), 200);
    QCOMPARE(load(), 401);
}

QTEST_MAIN(SettingsControllerTest)
#include "tst_network_settings.moc"
