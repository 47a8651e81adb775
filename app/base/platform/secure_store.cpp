#include "secure_store.h"

#include <qt6keychain/keychain.h>

#include <memory>

#include "delete_later.h"
#include "logging.h"
#include "signal_wait.h"
#ifdef Q_OS_LINUX
#include "secret_service_items.h"
#endif

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
const QString kService = u"Voxaly Desktop Companion"_s;

template<class Job> using JobPtr = std::unique_ptr<Job, DeleteLater>;

// QtKeychain reports through a signal, which a job may send from within start() when it
// fails at once, or when it was queued behind another job: the wait begins before the start.
// The job stays until it has been read.
template<class Job> QCoro::Task<JobPtr<Job>> run(Job *job)
{
    JobPtr<Job> owned(job);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    auto finished = nextSignal(job, &QKeychain::Job::finished);
    job->start();
    co_await finished;
    co_return owned;
}
} // namespace

QCoro::Task<SecureStore::ReadResult> SecureStore::read(QString key)
{
#ifdef Q_OS_LINUX
    auto lookingUp = lookUpSecretText(kService, key);
    const SecretTextLookup lookup = co_await lookingUp;
    if (lookup.outcome == SecretTextLookup::Outcome::Found)
        co_return ReadResult{lookup.text, true};
    if (lookup.outcome == SecretTextLookup::Outcome::NothingStored)
        co_return ReadResult{};
#endif
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(key);
    auto running = run(job);
    const auto done = co_await running;
    ReadResult result;
    if (job->error() == QKeychain::NoError) {
        result.value = job->textData();
    } else if (job->error() != QKeychain::EntryNotFound) {
        result.ok = false;
        qCWarning(lcAuth) << "Secure store read failed:" << job->errorString();
    }
    co_return result;
}

QCoro::Task<bool> SecureStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setKey(key);
    job->setTextData(value);
    auto running = run(job);
    const auto done = co_await running;
    if (job->error() != QKeychain::NoError) {
        qCWarning(lcAuth) << "Secure store write failed:" << job->errorString();
        co_return false;
    }
    co_return true;
}

QCoro::Task<SecureStore::Removal> SecureStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(key);
    auto running = run(job);
    const auto done = co_await running;
    const QKeychain::Error error = job->error();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
        qCWarning(lcAuth) << "Secure store removal failed:" << job->errorString();
        co_return Removal::Failed;
    }
#ifdef Q_OS_LINUX
    // A locked collection hides its items from a removal, which then reports nothing found
    // (or even success) while the value stays.
    auto counting = storedSecretItems(kService, key);
    const std::optional<int> remaining = co_await counting;
    if (remaining && *remaining > 0) {
        qCWarning(lcAuth) << "Secure store removal failed: the keyring is locked";
        co_return Removal::Failed;
    }
#endif
    co_return error == QKeychain::NoError ? Removal::Removed : Removal::NothingStored;
}

} // namespace voxaly
