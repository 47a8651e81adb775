/*
 * Builds a network manager with a disk cache that sends an image request only after its host has
 * been resolved and checked. createRequest() returns a GuardedReply at once; its run() awaits
 * passes(), then either send() starts the real reply or refuse() ends with an error. Once started,
 * the real reply's data, headers and signals are passed through, and a redirect pauses until
 * followRedirect() has checked its target the same way. The reply can be aborted or deleted during
 * a lookup, so the coroutines test for both after waiting.
 */
#include "image_cache.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "image_address_policy.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

/// The addresses of @p host, looked up without blocking.
QCoro::Task<QHostInfo> lookUp(QString host)
{
    // Shared with the lookup's callback, which keeps the promise alive until the result arrives.
    auto promise = std::make_shared<QPromise<QHostInfo>>();
    promise->start();
    QFuture<QHostInfo> found = promise->future();
    QHostInfo::lookupHost(host, [promise](const QHostInfo &info) {
        promise->addResult(info);
        promise->finish();
    });
    co_return co_await found;
}

/// Whether @p url, and every address its host resolves to, pass @p policy.
QCoro::Task<bool> passes(ImageAddressPolicy policy, QUrl url)
{
    // Tested before the lookup, so a refused URL causes no name query.
    if (!policy.allowsUrl(url))
        co_return false;
    auto lookup = lookUp(url.host());
    const QHostInfo info = co_await lookup;
    const QList<QHostAddress> addresses = info.addresses();
    // The empty check is needed because all_of() is true for an empty list. One private address
    // among several public ones refuses the URL, since the connection might pick that one.
    co_return info.error() == QHostInfo::NoError && !addresses.isEmpty() &&
        std::all_of(addresses.begin(), addresses.end(),
                    [&](const QHostAddress &address) { return policy.allowsAddress(url, address); });
}

/// A reply that first resolves the host and checks its addresses, and only then sends the
/// request; it passes on what the real reply receives. The check and the connection resolve
/// the name alike: Qt keeps a looked-up name for a minute and its connections use that.
class GuardedReply final : public QNetworkReply
{
public:
    using Start = std::function<QNetworkReply *(const QNetworkRequest &)>;

    GuardedReply(QNetworkAccessManager *manager, QNetworkAccessManager::Operation operation,
                 const QNetworkRequest &request, ImageAddressPolicy policy, Start start)
        : QNetworkReply(manager), m_policy(std::move(policy)), m_start(std::move(start))
    {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        // Unbuffered, so the bytes stay in the real reply until the caller reads them.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // Started last, because the coroutine runs at once up to its first real wait: a URL
        // refused without a lookup reaches fail() while still inside this constructor.
        detach(run());
    }

    void abort() override
    {
        // Before anything is sent there is no real reply to stop, so this one ends itself and
        // run() later sees it finished. Otherwise the real reply's finished signal brings the
        // cancellation here.
        if (m_inner)
            m_inner->abort();
        else
            fail(OperationCanceledError, u"Operation canceled"_s);
    }

    qint64 bytesAvailable() const override
    {
        return QNetworkReply::bytesAvailable() + (m_inner ? m_inner->bytesAvailable() : 0);
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Zero means nothing yet, -1 means the end. Data left in the real reply can still be read
        // after it has finished.
        if (!m_inner)
            return isFinished() ? -1 : 0;
        const qint64 read = m_inner->read(data, maxSize);
        return read == 0 && isFinished() ? -1 : read;
    }

private:
    QCoro::Task<> run()
    {
        const QPointer<GuardedReply> self(this);
        const QUrl url = request().url();
        auto checking = passes(m_policy, url);
        const bool allowed = co_await checking;
        // The reply may have been deleted or aborted during the lookup; touching members or
        // sending would then be wrong.
        if (!self || self->isFinished())
            co_return;
        if (allowed)
            self->send();
        else
            self->refuse(url);
    }

    // Takes the target by value, as a reference from the signal would not last through the wait.
    QCoro::Task<> followRedirect(QUrl target)
    {
        const QPointer<GuardedReply> self(this);
        const QPointer<QNetworkReply> inner(m_inner);
        auto checking = passes(m_policy, target);
        const bool allowed = co_await checking;
        if (!self || self->isFinished() || !inner)
            co_return;
        // The real reply holds the redirect back until this signal; a further redirect emits
        // redirected again and gets its own check.
        if (allowed)
            Q_EMIT inner->redirectAllowed();
        else
            self->refuse(target);
    }

    void refuse(const QUrl &url)
    {
        fail(ContentAccessDenied, u"Images are not loaded from %1"_s.arg(
                                      url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    }

    void send()
    {
        QNetworkRequest inner = request();
        // Under Qt's default policy the real reply would follow redirects by itself, before their
        // targets could be checked.
        inner.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::UserVerifiedRedirectPolicy);
        m_inner = m_start(inner);
        // Ties the real reply's lifetime to this one, which now deletes it.
        m_inner->setParent(this);
        connect(m_inner, &QNetworkReply::metaDataChanged, this, [this] {
            // Copied before the signal, so that listeners find the status and headers on this
            // reply.
            copyMetaData();
            Q_EMIT metaDataChanged();
        });
        connect(m_inner, &QNetworkReply::redirected, this,
                [this](const QUrl &target) { detach(followRedirect(target)); });
        connect(m_inner, &QIODevice::readyRead, this, &QIODevice::readyRead);
        connect(m_inner, &QNetworkReply::downloadProgress, this, &QNetworkReply::downloadProgress);
        connect(m_inner, &QNetworkReply::finished, this, [this] {
            // The first ending counts; a second finished signal must not reach the loader.
            if (isFinished())
                return;
            copyMetaData();
            if (m_inner->error() != NoError) {
                setError(m_inner->error(), m_inner->errorString());
                Q_EMIT errorOccurred(m_inner->error());
            }
            // Set before the signal, so that slots see isFinished() as true and reads can report
            // the end.
            setFinished(true);
            Q_EMIT finished();
        });
    }

    void copyMetaData()
    {
        for (const RawHeaderPair &header : m_inner->rawHeaderPairs())
            setRawHeader(header.first, header.second);
        // Just these four attributes are carried over; a caller that needs another one must have
        // it added here.
        for (const auto attribute :
             {QNetworkRequest::HttpStatusCodeAttribute, QNetworkRequest::HttpReasonPhraseAttribute,
              QNetworkRequest::RedirectionTargetAttribute, QNetworkRequest::SourceIsFromCacheAttribute}) {
            setAttribute(attribute, m_inner->attribute(attribute));
        }
    }

    void fail(NetworkError code, const QString &message)
    {
        // Keeps the first error and prevents a second finished signal, for instance when abort()
        // is called twice during the lookup.
        if (isFinished())
            return;
        // Disconnect comes before abort(), which emits finished: the handler in send() would
        // otherwise report a cancellation in place of this error.
        if (m_inner) {
            // A refused redirect: the real reply must not go on to the refused address.
            m_inner->disconnect(this);
            m_inner->abort();
        }
        setError(code, message);
        setFinished(true);
        // Queued: the loader connects to this reply only once createRequest() has returned it.
        QMetaObject::invokeMethod(
            this,
            [this, code] {
                Q_EMIT errorOccurred(code);
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    }

    // One policy serves the first URL and its redirects, even if the settings change meanwhile.
    ImageAddressPolicy m_policy;
    Start m_start;
    // Null until the check has passed and send() has run; abort(), reading and fail() choose their
    // path by this.
    QPointer<QNetworkReply> m_inner;
};

class GuardedAccessManager final : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override
    {
        // The app's own icons arrive as data addresses made from what the service sent; they
        // reach no host. Outside addresses of that kind never get here (NetworkImageWidget).
        if (request.url().scheme() == u"data"_s)
            return QNetworkAccessManager::createRequest(operation, request, outgoingData);
        // The request goes out after the lookup, when the caller may have deleted its device; the
        // pointer is then null instead of dangling.
        const QPointer<QIODevice> data(outgoingData);
        return new GuardedReply(this, operation, request, ImageAddressPolicy::current(),
                                [this, operation, data](const QNetworkRequest &checked) {
                                    // The qualified call reaches Qt's own implementation,
                                    // including the disk cache; a plain call would enter this
                                    // override again. Cached images therefore also wait for the
                                    // check.
                                    return QNetworkAccessManager::createRequest(operation, checked, data);
                                });
    }
};

} // namespace

QNetworkAccessManager *ImageCacheFactory::create(QObject *parent)
{
    auto *manager = new GuardedAccessManager(parent);
    // The manager owns the cache, and the caller's parent owns the manager.
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/images"_s);
    // 64 * 1024 * 1024 is 67,108,864 bytes; beyond that the cache removes older entries.
    cache->setMaximumCacheSize(64 * 1024 * 1024);
    manager->setCache(cache);
    return manager;
}

} // namespace voxaly
