#include "storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

#include <atomic>

#include "logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
const QString kConnection = u"voxaly"_s;
// Bumped by close(): worker connections opened before it are reopened on their next use.
std::atomic<quint64> generation{1};
// Set as the application object goes. A pool's thread runs its thread-local destructors after
// the pool has seen it end, so they can still be running when the database module's own
// statics are destroyed: from then on a connection is left to the end of the process.
std::atomic<bool> exiting{false};
// Held while a thread removes its connection and while `exiting` is set, so that a removal
// that began before the application object went ends before the statics do. Never destroyed:
// a thread may take it after the process's statics are gone.
QBasicMutex exitGuard;

/// A worker thread's connection, removed when the thread ends.
struct ThreadConnection
{
    QString name;
    quint64 generation = 0;

    void drop()
    {
        if (name.isEmpty())
            return;
        const QMutexLocker lock(&exitGuard);
        // Also once the application object is gone: a task that first opened its connection
        // after that registered a routine that will never run.
        if (exiting.load() || !QCoreApplication::instance()) {
            name.clear();
            return;
        }
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }
    ~ThreadConnection() { drop(); }
};
thread_local ThreadConnection threadConnection;

void exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        qCWarning(lcStorage) << "Storage statement failed:" << query.lastError().text();
}

void migrate(QSqlDatabase &db)
{
    exec(db, u"PRAGMA journal_mode=WAL"_s);
    exec(db, u"PRAGMA synchronous=NORMAL"_s);
    // Deleted rows (a moved legacy token, a deleted note) must not linger in free pages.
    exec(db, u"PRAGMA secure_delete=ON"_s);
    exec(db, u"CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value TEXT)"_s);
}
} // namespace

bool Storage::makePrivateFolder(const QString &folder)
{
    return QDir().mkpath(folder) &&
           QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString Storage::dataFolder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    makePrivateFolder(dir);
    return dir;
}

QString Storage::databasePath()
{
    return dataFolder() + u"/voxaly.sqlite"_s;
}

QSqlDatabase Storage::threadDatabase(int busyTimeoutMs)
{
    static const bool watched = [] {
        qAddPostRoutine([] {
            const QMutexLocker lock(&exitGuard);
            exiting.store(true);
        });
        return true;
    }();
    Q_UNUSED(watched)
    ThreadConnection &held = threadConnection;
    const quint64 current = generation.load();
    if (!held.name.isEmpty() && held.generation == current) {
        QSqlDatabase db = QSqlDatabase::database(held.name, false);
        if (db.isOpen())
            return db;
    }
    held.drop();
    held.name = u"voxaly-worker-"_s + QString::number(quintptr(QThread::currentThreadId()), 16);
    held.generation = current;
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, held.name);
    db.setDatabaseName(databasePath());
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT="_s + QString::number(busyTimeoutMs));
    if (!db.open()) {
        qCWarning(lcStorage) << "Cannot open the database on a worker thread:" << db.lastError().text();
        return db;
    }
    QFile::setPermissions(db.databaseName(), QFile::ReadOwner | QFile::WriteOwner);
    migrate(db);
    return db;
}

QSqlDatabase Storage::database()
{
    if (QSqlDatabase::contains(kConnection))
        return QSqlDatabase::database(kConnection);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, kConnection);
    const QString path = databasePath();
    db.setDatabaseName(path);
    if (!db.open()) {
        qCWarning(lcStorage) << "Cannot open the database:" << db.lastError().text();
        return db;
    }
    // Made by an earlier version under the default umask; its journal files take its mode.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    migrate(db);
    return db;
}

void Storage::open()
{
    QString path;
    QString reason;
    {
        QSqlDatabase db = database();
        QSqlQuery probe(db);
        if (db.isOpen() && probe.exec(u"SELECT count(*) FROM preferences"_s))
            return;
        const QSqlError error = db.isOpen() ? probe.lastError() : db.lastError();
        // Another process holding the lock is a wait, not a fault: the writes queue and retry.
        if (db.isOpen() && (error.nativeErrorCode() == u"5"_s || error.nativeErrorCode() == u"6"_s)) {
            qCInfo(lcStorage) << "The database is busy at start:" << error.text();
            return;
        }
        reason = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
        path = db.databaseName();
    }
    // Opened again on the next use: the cause may be gone by then.
    close();
    throw StorageError(QString(u"The database "_s + path + u" cannot be used: "_s + reason).toStdString());
}

void Storage::close()
{
    ++generation;
    if (!QSqlDatabase::contains(kConnection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(kConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
}

} // namespace voxaly
