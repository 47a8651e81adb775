#pragma once

#include <QTimer>

#include "web_auth.h"

namespace voxaly {

/// Opens the sign-in page in the default browser; the callback comes back through the
/// desktop's scheme handler, which starts a second process that forwards it here.
class BrowserWebAuthSession : public WebAuthSession
{
    Q_OBJECT
public:
    BrowserWebAuthSession();

    QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) override;
    void cancel() override;
    bool isWaiting() const override { return m_waiting; }
    void handleCallback(const QString &url) override;

    /// How long a sign-in waits for its callback (10 minutes).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

Q_SIGNALS:
    void finished();

private:
    enum class Outcome { Callback, Cancelled, TimedOut };
    void finish(Outcome outcome);

    bool m_waiting = false;
    QString m_scheme;
    /// The `state` of the page opened: a callback must carry it back.
    QString m_state;
    QUrl m_callback;
    Outcome m_outcome = Outcome::Cancelled;
    std::chrono::milliseconds m_timeout{std::chrono::minutes(10)};
    QTimer m_timer;
};

} // namespace voxaly
