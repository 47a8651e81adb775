#include <QtTest>

#include <QCoroTask>
#include <QTcpServer>
#include <QTemporaryDir>

#include "core/app_settings.h"
#include "core/navigator.h"
#include "core/notice_queue.h"
#include "page/presenter.h"
#include "service/app_translation.h"
#include "service/network_http.h"
#include "service/network_repository.h"
#include "service/preferences_util.h"
#include "utils/circle.h"
#include "utils/common_dialog.h"

#include "local_http_server.h"
#include "test_devserver.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {
const QString kProfilePath = u"/v1/user/get-my-details"_s;
}

// The HTTP layer and the service API against the development service.
class NetworkTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void headersMergeWithoutCase();
    void statusRules_data();
    void statusRules();
    void contentTypeOfFiles_data();
    void contentTypeOfFiles();

    void answers_data();
    void answers();
    void errorsAreTyped_data();
    void errorsAreTyped();
    void htmlPageComesBackAsText();
    void unauthorizedSignsOutBeforeTheMessage();
    void invalidTokenNoticeShowsOnce();
    void signedOutRequestsKeepTheOldAuthorization();
    void timeoutReturnsNothingAndTellsTheUser();
    void droppedConnectionOpensOneDialog();
    void uploadStreamsTheFileWithProgress();
    void overlayEndsWithTheFirstPost();
    void redirectToAnotherOriginKeepsTheToken_data();
    void redirectToAnotherOriginKeepsTheToken();

private:
    void signInFresh();
    TestDevserver m_server;
    Presenter m_presenter; // shows what the services report, as beside the root view
};

void NetworkTest::initTestCase()
{
    QVERIFY(m_server.start());
    QCoro::waitFor(AppTranslation::instance().loadJson());
    AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    signInFresh();
}

void NetworkTest::signInFresh()
{
    const QString token = m_server.signIn(u"Net Tester"_s, u"net@example.test"_s);
    QVERIFY(!token.isEmpty());
    QVERIFY(QCoro::waitFor(PreferencesUtil::storeUserToken(token)));
    QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
}

void NetworkTest::init()
{
    NoticeQueue::instance().clear();
    m_server.clearFaults();
    m_server.clearRequests();
    Navigator::instance().replaceAll(u"MainHomeScreen"_s);
}

void NetworkTest::cleanup()
{
    for (QObject *dialog : CommonDialog::instance().dialogs())
        static_cast<DialogItem *>(dialog)->confirm();
    NoticeQueue::instance().clear();
}

void NetworkTest::headersMergeWithoutCase()
{
    const HttpHeaders base{{u"Content-Type"_s, u"application/json"_s},
                           {u"accept"_s, u"application/json"_s},
                           {u"Authorization"_s, u"Bearer old"_s},
                           {u"platform"_s, u"desktop"_s}};
    const HttpHeaders request{{u"content-type"_s, u"multipart/form-data; boundary=x"_s},
                              {u"Accept"_s, u"application/json"_s},
                              {u"X-Extra"_s, u"1"_s}};
    const HttpHeaders merged = NetworkHttp::mergeHeaders(base, request);
    const HttpHeaders expected{{u"Content-Type"_s, u"multipart/form-data; boundary=x"_s},
                               {u"accept"_s, u"application/json"_s},
                               {u"Authorization"_s, u"Bearer old"_s},
                               {u"platform"_s, u"desktop"_s},
                               {u"X-Extra"_s, u"1"_s}};
    QCOMPARE(merged, expected);
}

void NetworkTest::statusRules_data()
{
    QTest::addColumn<QString>("status"); // JSON text
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("serverError");
    QTest::newRow("200") << u"200"_s << true << false;
    QTest::newRow("201") << u"201"_s << true << false;
    QTest::newRow("\"200\" as text") << u"\"200\""_s << true << false;
    QTest::newRow("\"201\" as text") << u"\"201\""_s << true << false;
    QTest::newRow("204") << u"204"_s << false << false;
    QTest::newRow("500") << u"500"_s << false << true;
    QTest::newRow("\"500\" as text") << u"\"500\""_s << false << true;
    QTest::newRow("none") << u"null"_s << false << false;
}

void NetworkTest::statusRules()
{
    QFETCH(QString, status);
    QFETCH(bool, success);
    QFETCH(bool, serverError);
    const Json value = Json::parse(status.toStdString());
    QCOMPARE(NetworkRepository::isSuccessStatus(value), success);
    QCOMPARE(NetworkRepository::isServerError(value), serverError);
}

void NetworkTest::contentTypeOfFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("type");
    QTest::newRow("recording") << u"/tmp/record_1.m4a"_s << u"audio/mp4"_s;
    QTest::newRow("json") << u"a.json"_s << u"application/json"_s;
    QTest::newRow("unknown extension") << u"a.qqzz"_s << u"application/octet-stream"_s;
    QTest::newRow("no extension") << u"record"_s << u"application/octet-stream"_s;
}

void NetworkTest::contentTypeOfFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, type);
    QCOMPARE(FormData::contentTypeFor(file), type);
}

void NetworkTest::answers_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("body");        // expected returned body as JSON text, empty: nothing
    QTest::addColumn<QString>("noticeTitle"); // empty: no notice
    QTest::addColumn<QString>("noticeMessage");

    QTest::newRow("201 is a success") << u"status=201"_s << u"profile"_s << QString() << QString();
    QTest::newRow("204 returns nothing") << u"status=204"_s << QString() << QString() << QString();
    QTest::newRow("200 as a text body") << u"text200"_s << u"\"200\""_s << QString() << QString();
    QTest::newRow("error in a success body")
        << u"error-in-body=Quota reached"_s << QString() << u"Error"_s << u"Quota reached"_s;
    QTest::newRow("error without message") << uR"(status=200;body={"error":true})"_s << QString()
                                           << u"Error"_s << u"An unknown error occurred."_s;
    QTest::newRow("500 without body")
        << u"status=500;body=none"_s << QString() << u"Error"_s << u"Server error occurred"_s;
    QTest::newRow("500 with message") << uR"(status=500;body={"message":"Database down"})"_s << QString()
                                      << u"Error"_s << u"Database down"_s;
    QTest::newRow("422 without message") << u"status=422;body={}"_s << QString() << QString() << QString();
    QTest::newRow("404 with message")
        << uR"(status=404;body={"message":"Not here"})"_s << QString() << u"Error"_s << u"Not here"_s;
    QTest::newRow("502 HTML page") << u"html502"_s << QString() << QString() << QString();
    QTest::newRow("list on success") << u"status=200;body=[1,2]"_s << u"[1,2]"_s << QString() << QString();
    QTest::newRow("list on failure") << u"status=400;body=[1]"_s << QString() << QString() << QString();
}

void NetworkTest::answers()
{
    QFETCH(QString, fault);
    QFETCH(QString, body);
    QFETCH(QString, noticeTitle);
    QFETCH(QString, noticeMessage);

    QVERIFY(m_server.queueFault(kProfilePath, fault));
    QSignalSpy notices(&NoticeQueue::instance(), &NoticeQueue::noticeShown);
    const ServiceResult<Json> answer = QCoro::waitFor(NetworkRepository::instance().getMyDetails());

    if (body.isEmpty()) {
        QVERIFY(!answer);
    } else if (body == u"profile"_s) {
        QVERIFY(answer && answer->is_object());
        QCOMPARE(QString::fromStdString(answer->at("email").get<std::string>()), u"net@example.test"_s);
    } else {
        QVERIFY(answer);
        QCOMPARE(QString::fromStdString(answer->dump()), body);
    }
    if (noticeTitle.isEmpty()) {
        QVERIFY(!NoticeQueue::instance().isShowing());
        QCOMPARE(notices.count(), 0);
    } else {
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), noticeTitle);
        QCOMPARE(notices.at(0).at(1).toString(), noticeMessage);
    }
    // None of these answers ends the session.
    QVERIFY(QCoro::waitFor(PreferencesUtil::getUserToken()).has_value());
}

void NetworkTest::errorsAreTyped_data()
{
    // Where the request goes: the development service with @c fault queued, a loopback port that
    // nobody listens on, or a local server that answers a JSON success with nothing in it.
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("kind");   // a ServiceError::Kind; -1: the profile comes back
    QTest::addColumn<int>("status"); // -1: none
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("notice"); // the notice's text, title "Error"; empty: none
    QTest::addColumn<bool>("lostConnection");

    using Kind = ServiceError::Kind;
    const QString service = u"service"_s;
    QTest::newRow("2xx with a body") << service << u"status=201"_s << -1 << -1 << QString() << QString()
                                     << false;
    QTest::newRow("4xx with a service message")
        << service << uR"(status=404;body={"message":"Not here"})"_s << int(Kind::Refused) << 404
        << u"Not here"_s << u"Not here"_s << false;
    QTest::newRow("error in a success body")
        << service << u"error-in-body=Quota reached"_s << int(Kind::Refused) << 200 << u"Quota reached"_s
        << u"Quota reached"_s << false;
    QTest::newRow("401") << service << uR"(status=401;body={"message":"Session revoked"})"_s
                         << int(Kind::Unauthorized) << 401 << u"Session revoked"_s << u"Session revoked"_s
                         << false;
    QTest::newRow("500 without a body") << service << u"status=500;body=none"_s << int(Kind::Refused) << 500
                                        << QString() << u"Server error occurred"_s << false;
    QTest::newRow("redirect") << service << u"status=307;body={}"_s << int(Kind::Redirected) << 307
                              << QString()
                              << u"The service sent this request on to another address, which the app "
                                 "does not follow."_s
                              << false;
    QTest::newRow("connection refused by a closed port")
        << u"closed port"_s << QString() << int(Kind::ConnectionLost) << -1 << QString() << QString() << true;
    QTest::newRow("connection dropped")
        << service << u"drop"_s << int(Kind::ConnectionLost) << -1 << QString() << QString() << true;
    QTest::newRow("no answer in time")
        << service << u"delay=5000"_s << int(Kind::Timeout) << -1 << QString() << QString() << true;
    QTest::newRow("success without a readable body")
        << u"empty JSON"_s << QString() << int(Kind::BadAnswer) << 200 << QString() << QString() << false;
}

void NetworkTest::errorsAreTyped()
{
    QFETCH(QString, peer);
    QFETCH(QString, fault);
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, notice);
    QFETCH(bool, lostConnection);

    LocalHttpServer emptyJson([](const LocalHttpServer::Request &) {
        LocalHttpServer::Response response;
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        return response;
    });
    QString apiBase = m_server.apiBaseUrl();
    if (peer == u"closed port"_s) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        apiBase = u"http://127.0.0.1:"_s + QString::number(closed.serverPort()) + u"/v1/"_s;
    } else if (peer == u"empty JSON"_s) {
        QVERIFY(emptyJson.start());
        apiBase = u"http://127.0.0.1:"_s + QString::number(emptyJson.serverPort()) + u"/v1/"_s;
    } else {
        // Qt sends a GET again once after a dropped connection: every try is dropped.
        QVERIFY(m_server.queueFault(kProfilePath, fault, fault == u"drop"_s ? 0 : 1));
    }
    AppSettings::instance().load({apiBase, m_server.webAppUrl(), m_server.websiteUrl()});
    const bool shortWait = fault.startsWith(u"delay"_s);
    if (shortWait) {
        NetworkHttp::instance().setTimeout(std::chrono::milliseconds(1000));
        QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
    }
    const auto restore = qScopeGuard([&] {
        AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
        NetworkHttp::instance().setTimeout(std::chrono::seconds(120));
        if (!QCoro::waitFor(PreferencesUtil::getUserToken()))
            signInFresh();
        else
            QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
    });
    QSignalSpy notices(&NoticeQueue::instance(), &NoticeQueue::noticeShown);
    QSignalSpy lost(&NetworkHttp::instance(), &NetworkHttp::lostConnectionDialogShown);

    const ServiceResult<Json> answer = QCoro::waitFor(NetworkRepository::instance().getMyDetails());

    if (kind < 0) {
        QVERIFY(answer);
        QCOMPARE(QString::fromStdString(answer->at("email").get<std::string>()), u"net@example.test"_s);
    } else {
        QVERIFY(!answer);
        QCOMPARE(int(answer.error().kind), kind);
        QCOMPARE(answer.error().status, status < 0 ? std::nullopt : std::optional<int>(status));
        QCOMPARE(answer.error().answered(), status >= 0);
        if (answer.error().answered())
            QCOMPARE(answer.error().message, message);
    }
    // The user hears of it as before: a notice for what the service said, the lost-connection
    // dialog for no answer at all.
    if (notice.isEmpty()) {
        QCOMPARE(notices.count(), 0);
    } else {
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), u"Error"_s);
        QCOMPARE(notices.at(0).at(1).toString(), notice);
    }
    QCOMPARE(lost.count(), lostConnection ? 1 : 0);
}

void NetworkTest::htmlPageComesBackAsText()
{
    QVERIFY(m_server.queueFault(kProfilePath, u"html502"_s));
    const HttpResult result =
        QCoro::waitFor(NetworkHttp::instance().get(m_server.apiBaseUrl() + u"user/get-my-details"_s));
    QCOMPARE(result.statusCode, std::optional<int>(502));
    QVERIFY(result.body && result.body->is_string());
    QVERIFY(
        QString::fromStdString(result.body->get<std::string>()).contains(u"<html"_s, Qt::CaseInsensitive));
}

void NetworkTest::unauthorizedSignsOutBeforeTheMessage()
{
    QVERIFY(m_server.queueFault(kProfilePath, uR"(status=401;body={"message":"Session revoked"})"_s));
    QString screenWhenShown;
    QSignalSpy notices(&NoticeQueue::instance(), &NoticeQueue::noticeShown);
    connect(&NoticeQueue::instance(), &NoticeQueue::noticeShown, this, [&] {
        screenWhenShown = Navigator::instance().top() ? Navigator::instance().top()->screen : QString();
    });

    const HttpResult raw =
        QCoro::waitFor(NetworkHttp::instance().get(m_server.apiBaseUrl() + u"user/get-my-details"_s));
    QCOMPARE(raw.statusCode, std::optional<int>(401));
    QCOMPARE(raw.body->at("message").get<std::string>(), std::string("Session revoked"));
    QCOMPARE(Navigator::instance().top()->screen, u"LandPage"_s);
    QVERIFY(!QCoro::waitFor(PreferencesUtil::getUserToken()));

    // Through the service API the message is shown once the landing screen is up.
    signInFresh();
    Navigator::instance().replaceAll(u"MainHomeScreen"_s);
    QVERIFY(m_server.queueFault(kProfilePath, uR"(status=401;body={"message":"Session revoked"})"_s));
    QVERIFY(!QCoro::waitFor(NetworkRepository::instance().getMyDetails()));
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), u"Error"_s);
    QCOMPARE(notices.at(0).at(1).toString(), u"Session revoked"_s);
    QCOMPARE(screenWhenShown, u"LandPage"_s);
    disconnect(&NoticeQueue::instance(), &NoticeQueue::noticeShown, this, nullptr);
    signInFresh();
}

void NetworkTest::invalidTokenNoticeShowsOnce()
{
    QVERIFY(QCoro::waitFor(PreferencesUtil::storeUserToken(u"not-a-session"_s)));
    QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());

    std::vector<QCoro::Task<ServiceResult<Json>>> requests;
    for (int i = 0; i < 20; ++i)
        requests.push_back(NetworkRepository::instance().getMyDetails());
    for (auto &request : requests)
        QVERIFY(!QCoro::waitFor(std::move(request)));

    const auto &notices = NoticeQueue::instance();
    QVERIFY(notices.isShowing());
    QCOMPARE(notices.title(), u"Authentication Error"_s);
    QCOMPARE(notices.message(),
             u"Your session is invalid or has expired. Please log in again to continue."_s);
    QVERIFY(notices.atTop());
    QCOMPARE(notices.pending(), 0);
    QCOMPARE(Navigator::instance().top()->screen, u"LandPage"_s);

    // A later failure, after those sign-outs, tells the user again.
    NoticeQueue::instance().clear();
    QVERIFY(!QCoro::waitFor(NetworkRepository::instance().getMyDetails()));
    QVERIFY(notices.isShowing());
    QCOMPARE(notices.title(), u"Authentication Error"_s);
    signInFresh();
}

void NetworkTest::signedOutRequestsKeepTheOldAuthorization()
{
    signInFresh();
    QCOMPARE(QCoro::waitFor(PreferencesUtil::remove()), SecureStore::Removal::Removed);
    const ServiceResult<Json> profile = QCoro::waitFor(NetworkRepository::instance().getMyDetails());
    QVERIFY(profile && profile->is_object());
    const QJsonObject last = m_server.lastRequestTo(kProfilePath);
    QCOMPARE(last.value(u"path"_s).toString(), kProfilePath);
    QCOMPARE(last.value(u"auth"_s).toString(), u"valid"_s);
    QCOMPARE(loggedHeader(last, u"platform"_s), u"desktop"_s);
    signInFresh();
}

void NetworkTest::timeoutReturnsNothingAndTellsTheUser()
{
    NetworkHttp::instance().setTimeout(std::chrono::milliseconds(1000));
    QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
    QVERIFY(m_server.queueFault(kProfilePath, u"delay=5000"_s));
    QSignalSpy dialogs(&NetworkHttp::instance(), &NetworkHttp::lostConnectionDialogShown);

    const HttpResult result =
        QCoro::waitFor(NetworkHttp::instance().get(m_server.apiBaseUrl() + u"user/get-my-details"_s));
    NetworkHttp::instance().setTimeout(std::chrono::seconds(120));
    QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());

    QVERIFY(!result.statusCode);
    QVERIFY(!result.body);
    // No answer in time is told as a lost connection, not passed over in silence.
    QCOMPARE(dialogs.count(), 1);
    QCOMPARE(CommonDialog::instance().dialogs().size(), 1);
    static_cast<DialogItem *>(CommonDialog::instance().dialogs().constFirst())->confirm();
    QVERIFY(!NetworkHttp::instance().isLostConnectionShowing());
}

void NetworkTest::droppedConnectionOpensOneDialog()
{
    QVERIFY(m_server.queueFault(kProfilePath, u"drop"_s, 0));
    QSignalSpy shown(&NetworkHttp::instance(), &NetworkHttp::lostConnectionDialogShown);

    std::vector<QCoro::Task<ServiceResult<Json>>> requests;
    for (int i = 0; i < 3; ++i)
        requests.push_back(NetworkRepository::instance().getMyDetails());
    for (auto &request : requests)
        QVERIFY(!QCoro::waitFor(std::move(request)));

    QCOMPARE(shown.count(), 1);
    QVERIFY(NetworkHttp::instance().isLostConnectionShowing());
    QCOMPARE(CommonDialog::instance().dialogs().size(), 1);
    auto *dialog = static_cast<DialogItem *>(CommonDialog::instance().dialogs().constFirst());
    QCOMPARE(dialog->title, u"Connection Lost"_s);
    QCOMPARE(dialog->buttonTitle, u"Got it"_s);
    QVERIFY(!dialog->showCancelButton);
    QVERIFY(!NoticeQueue::instance().isShowing());

    dialog->confirm();
    QVERIFY(!NetworkHttp::instance().isLostConnectionShowing());
    QVERIFY(CommonDialog::instance().dialogs().isEmpty());
}

void NetworkTest::uploadStreamsTheFileWithProgress()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"record_1700000000000.m4a"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray chunk(64 * 1024, 'a');
    for (int i = 0; i < 48; ++i) // 3 MB
        file.write(chunk);
    file.close();

    QVERIFY(m_server.queueFault(u"/v1/transcript/extension"_s,
                                uR"(status=200;body={"title":"Uploaded","_id":"n-1","text":"hello"})"_s));
    FormData form;
    form.addFile(u"file"_s, path);
    form.addField(u"onlyTranscript"_s, u"true"_s);

    QList<QPair<qint64, qint64>> progress;
    QSignalSpy busy(&Circle::instance(), &Circle::showingChanged);
    const ServiceResult<Json> answer = QCoro::waitFor(NetworkRepository::instance().transcriptExtension(
        Navigator::instance().topId(), form, [&](qint64 sent, qint64 total) {
            progress.append({sent, total});
        }));

    QVERIFY(answer && answer->is_object());
    QCOMPARE(answer->at("title").get<std::string>(), std::string("Uploaded"));
    QCOMPARE(busy.count(), 2); // shown, then hidden
    QVERIFY(!Circle::instance().isShowing());

    QVERIFY(!progress.isEmpty());
    for (const auto &[sent, total] : std::as_const(progress)) {
        QVERIFY(total > file.size());
        QVERIFY(sent <= total);
    }
    QCOMPARE(progress.last().first, progress.last().second);

    const QJsonObject request = m_server.lastRequestTo(u"/v1/transcript/extension"_s);
    QCOMPARE(request.value(u"path"_s).toString(), u"/v1/transcript/extension"_s);
    QVERIFY(loggedHeader(request, u"content-type"_s).startsWith(u"multipart/form-data; boundary="_s));
    QCOMPARE(loggedHeader(request, u"content-length"_s).toLongLong(), progress.last().second);
    QCOMPARE(request.value(u"form"_s).toObject().value(u"onlyTranscript"_s).toString(), u"true"_s);
    const QJsonObject sentFile = request.value(u"file"_s).toObject();
    QCOMPARE(sentFile.value(u"filename"_s).toString(), u"record_1700000000000.m4a"_s);
    QCOMPARE(sentFile.value(u"contentType"_s).toString(), u"audio/mp4"_s);
    QCOMPARE(sentFile.value(u"size"_s).toInteger(), file.size());
}

void NetworkTest::overlayEndsWithTheFirstPost()
{
    QVERIFY(m_server.queueFault(u"/v1/transcript/extension/format"_s, u"delay=1500"_s));
    const int screen = Navigator::instance().top()->id;
    Json text = Json::object();
    text["text"] = "slow one";
    auto slow = NetworkHttp::instance().post(screen, NetworkHttp::Body(text),
                                             m_server.apiBaseUrl() + u"transcript/extension/format"_s);
    QVERIFY(Circle::instance().isShowing());
    Json page = Json::object();
    page["skip"] = 0;
    auto fast = NetworkHttp::instance().post(screen, NetworkHttp::Body(page),
                                             m_server.apiBaseUrl() + u"transcript/prompt/secure-list"_s);
    const HttpResult first = QCoro::waitFor(std::move(fast));
    QCOMPARE(first.statusCode, std::optional<int>(200));
    QVERIFY(!Circle::instance().isShowing());
    const HttpResult second = QCoro::waitFor(std::move(slow));
    QCOMPARE(second.statusCode, std::optional<int>(200));
    QVERIFY(!Circle::instance().isShowing());
}

void NetworkTest::redirectToAnotherOriginKeepsTheToken_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("status");
    QTest::newRow("profile, 307") << u"profile"_s << 307;
    QTest::newRow("profile, 302") << u"profile"_s << 302;
    QTest::newRow("catalogue, 307") << u"catalogue"_s << 307;
    QTest::newRow("catalogue, 308") << u"catalogue"_s << 308;
}

void NetworkTest::redirectToAnotherOriginKeepsTheToken()
{
    QFETCH(QString, route);
    QFETCH(int, status);

    // Another origin that would answer anything it is sent as the service would.
    LocalHttpServer elsewhere([](const LocalHttpServer::Request &) {
        LocalHttpServer::Response answer;
        answer.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        answer.body = R"({"_id":"elsewhere","email":"elsewhere@example.test","d":[]})";
        return answer;
    });
    QVERIFY(elsewhere.start());
    const QByteArray target = "http://localhost:" + QByteArray::number(elsewhere.serverPort());
    LocalHttpServer service([&](const LocalHttpServer::Request &request) {
        return LocalHttpServer::redirect(status, target + request.target);
    });
    QVERIFY(service.start());
    AppSettings::instance().load({u"http://127.0.0.1:"_s + QString::number(service.serverPort()) + u"/v1/"_s,
                                  m_server.webAppUrl(), m_server.websiteUrl()});
    const auto restore = qScopeGuard([&] {
        AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    });

    QSignalSpy notices(&NoticeQueue::instance(), &NoticeQueue::noticeShown);
    const ServiceResult<Json> answer = [&] {
        if (route == u"profile"_s)
            return QCoro::waitFor(NetworkRepository::instance().getMyDetails());
        Json body = Json::object({{"skip", 0}, {"limit", 50000}, {"search", ""}});
        return QCoro::waitFor(NetworkRepository::instance().getTranscriptPromptSecureList(std::move(body)));
    }();

    QCOMPARE(service.requests().size(), 1);
    QVERIFY(service.requests().constFirst().headers.contains("authorization"));
    for (const LocalHttpServer::Request &request : elsewhere.requests())
        QVERIFY2(!request.headers.contains("authorization"), "the session token went to another origin");
    QVERIFY(elsewhere.requests().isEmpty());
    QVERIFY(!answer);
    // The user learns that the request went nowhere, and stays signed in.
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), u"Error"_s);
    QCOMPARE(notices.at(0).at(1).toString(),
             u"The service sent this request on to another address, which the app does not follow."_s);
    QVERIFY(QCoro::waitFor(PreferencesUtil::getUserToken()).has_value());
    QCOMPARE(Navigator::instance().top()->screen, u"MainHomeScreen"_s);
}

QTEST_MAIN(NetworkTest)
#include "tst_network.moc"
