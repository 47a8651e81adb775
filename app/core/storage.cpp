#include "core/storage.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include "core/logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
const QString kConnection = u"voxaly"_s;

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

QString Storage::databasePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir + u"/voxaly.sqlite"_s;
}

QSqlDatabase Storage::database()
{
    if (QSqlDatabase::contains(kConnection))
        return QSqlDatabase::database(kConnection);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, kConnection);
    db.setDatabaseName(databasePath());
    if (!db.open()) {
        qCWarning(lcStorage) << "Cannot open the database:" << db.lastError().text();
        return db;
    }
    migrate(db);
    return db;
}

void Storage::close()
{
    if (!QSqlDatabase::contains(kConnection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(kConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
}

} // namespace voxaly
