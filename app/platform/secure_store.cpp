#include "platform/secure_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include "core/logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
const QString kService = u"Voxaly Desktop Companion"_s;

// QtKeychain reports through signals; jobs delete themselves after finishing.
template<class Job> QCoro::Task<Job *> run(Job *job)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job;
}
} // namespace

QCoro::Task<SecureStore::ReadResult> SecureStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(key);
    job = co_await run(job);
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
    job = co_await run(job);
    if (job->error() != QKeychain::NoError) {
        qCWarning(lcAuth) << "Secure store write failed:" << job->errorString();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> SecureStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(key);
    job = co_await run(job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return false;
    if (job->error() != QKeychain::NoError) {
        qCWarning(lcAuth) << "Secure store removal failed:" << job->errorString();
        co_return false;
    }
    co_return true;
}

} // namespace voxaly
