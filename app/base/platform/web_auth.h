#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

namespace voxaly {

/// A web-authentication session: open a sign-in page, end at the first address with the
/// callback scheme and hand that address back.
class WebAuthSession : public QObject
{
    Q_OBJECT
public:
    static WebAuthSession &instance();
    /// Replaces the platform backend (the macOS one, or a test's).
    static void install(std::unique_ptr<WebAuthSession> session);

    /// The address that ended the session. Throws when it did not end with one (cancelled,
    /// timed out, refused by the platform).
    virtual QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) = 0;
    /// Gives up a waiting session.
    virtual void cancel() = 0;
    virtual bool isWaiting() const = 0;

    /// An address with the callback scheme reached this process. Ignored unless a session waits.
    virtual void handleCallback(const QString &url) = 0;

Q_SIGNALS:
    void waitingChanged();

protected:
    WebAuthSession() = default;
};

} // namespace voxaly
