#pragma once

// The development service for the tests: started on a free port with fault injection, plus the
// few test-side requests (sign-in, queued faults, request log).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <utility>

/// A header of a logged request, whatever the letter case its name was sent with.
QString loggedHeader(const QJsonObject &request, const QString &name);

class TestDevserver
{
public:
    ~TestDevserver();

    /// Starts the service and reads its origin from the first line it prints. @p extraArguments
    /// go to its command line (e.g. --extra-formats N).
    bool start(const QStringList &extraArguments = {});

    /// Stops the service as an outage would: its users, sessions and files stay.
    void stop();

    /// Starts the stopped service again at the same address, with what it stored.
    bool restart();

    bool isRunning() const { return m_process.state() == QProcess::Running; }

    /// Starts the service on @p port (0: a free one).
    bool startOn(int port, const QStringList &extraArguments);

    QString origin() const { return m_origin; }
    QString apiBaseUrl() const { return m_origin + QStringLiteral("v1/"); }
    QString webAppUrl() const { return m_origin + QStringLiteral("app/"); }
    QString websiteUrl() const { return m_origin + QStringLiteral("site"); }
    QString dataDir() const { return m_dir.path(); }

    /// Signs a local user in as the web page would and returns the token of the redirect.
    QString signIn(const QString &name, const QString &email, QUrlQuery query = {});

    /// Signs a local user in as the web page would and returns the address it redirects to.
    QUrl signInRedirect(const QString &name, const QString &email, QUrlQuery query = {});

    /// A user who signed in on this computer earlier: the session in the secret store, the id in
    /// the preferences, as the application leaves them. Returns the user's id, empty on failure.
    QString storeSignedInUser(const QString &name, const QString &email, QUrlQuery query = {});

    /// The format catalogue as @p token's user sees it.
    QJsonArray formatCatalogue(const QString &token);
    /// The catalogue's format titled @p title; empty when there is none.
    QJsonObject formatTitled(const QString &token, const QString &title);

    /// The profile of the user of @p token, as the program reads it; empty when refused.
    QJsonObject profile(const QString &token);

    /// Queues @p fault for the next @p count requests to @p path (0: until cleared).
    bool queueFault(const QString &path, const QString &fault, int count = 1, const QString &method = {});
    void clearFaults();
    /// The faults still queued; one queued for a single request leaves once that request came.
    QJsonArray faultRules();
    void clearRequests();
    /// How many requests wait at the gate @p name (queued with the fault `hold=NAME`).
    int waitingAt(const QString &name);
    /// Lets the requests at gate @p name, and those that come later, go on.
    bool openGate(const QString &name);
    void closeGates();

    /// The request log, oldest first.
    QJsonArray requests();

    /// The last logged request to @p path. The service logs a request just after answering
    /// it, so this waits a little for the entry.
    QJsonObject lastRequestTo(const QString &path);

private:
    std::pair<int, QByteArray> call(const QByteArray &verb, const QString &path, const QByteArray &body = {},
                                    const QString &token = {});

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_origin;
    QStringList m_arguments;
    QNetworkAccessManager m_nam;
};
