#include "web_auth_linux.h"

#include <QDesktopServices>
#include <QPointer>

#include <stdexcept>

#include "logging.h"
#include "sign_in_callback.h"
#include "signal_wait.h"

namespace voxaly {

BrowserWebAuthSession::BrowserWebAuthSession()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(Outcome::TimedOut); });
}

QCoro::Task<QUrl> BrowserWebAuthSession::authenticate(QUrl url, QString callbackScheme)
{
    // A new sign-in replaces one still waiting: only the latest browser page can answer.
    if (m_waiting)
        finish(Outcome::Cancelled);

    // Waiting before the browser opens: a fast browser may answer before openUrl returns.
    m_scheme = callbackScheme;
    m_state = SignInCallback::stateOf(url);
    m_callback.clear();
    m_waiting = true;
    m_timer.start(m_timeout);
    Q_EMIT waitingChanged();
    if (!QDesktopServices::openUrl(url)) {
        m_timer.stop();
        m_waiting = false;
        m_state.clear();
        Q_EMIT waitingChanged();
        throw std::runtime_error("The browser could not be opened");
    }

    QPointer<BrowserWebAuthSession> self(this);
    if (m_waiting) {
        auto finished = nextSignal(this, &BrowserWebAuthSession::finished);
        co_await finished;
    }
    if (!self)
        throw std::runtime_error("The sign-in was abandoned");
    switch (m_outcome) {
    case Outcome::Callback:
        co_return m_callback;
    case Outcome::TimedOut:
        throw std::runtime_error("No answer from the browser in time");
    case Outcome::Cancelled:
        break;
    }
    throw std::runtime_error("The sign-in was cancelled");
}

void BrowserWebAuthSession::cancel()
{
    if (m_waiting)
        finish(Outcome::Cancelled);
}

void BrowserWebAuthSession::handleCallback(const QString &url)
{
    const QUrl address(url);
    const SignInCallback::Verdict verdict =
        m_waiting ? SignInCallback::check(address, m_scheme, m_state) : SignInCallback::Verdict::OtherScheme;
    if (verdict == SignInCallback::Verdict::OtherScheme) {
        qCInfo(lcAuth) << "Ignoring a callback address: no sign-in is waiting for it";
        return;
    }
    if (verdict == SignInCallback::Verdict::NotAnAddress) {
        qCInfo(lcAuth) << "Ignoring a callback address that cannot be parsed";
        return;
    }
    // Only the page we opened knows the state: a wrong one keeps the sign-in waiting for the
    // real one. A callback with none (a service that does not echo it) ends the wait, and the
    // user then confirms the account.
    if (verdict == SignInCallback::Verdict::WrongState) {
        qCWarning(lcAuth) << "Refusing a callback address whose state does not match the waiting sign-in";
        return;
    }
    m_callback = address;
    finish(Outcome::Callback);
}

void BrowserWebAuthSession::finish(Outcome outcome)
{
    m_timer.stop();
    m_waiting = false;
    m_state.clear(); // one use: it ends with the wait
    m_outcome = outcome;
    Q_EMIT waitingChanged();
    Q_EMIT finished();
}

} // namespace voxaly
