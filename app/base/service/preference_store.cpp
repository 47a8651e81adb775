/*
 * Reads, writes and deletes single rows of the preferences table through queries with bound
 * values. Each call logs a database error and folds it into its ordinary negative result, so a
 * caller sees a failed read as an absent value and a failed removal as nothing removed.
 */
#include "preference_store.h"

#include <QSqlError>
#include <QSqlQuery>

#include "logging.h"
#include "storage.h"

using namespace Qt::StringLiterals;

namespace voxaly {

std::optional<QString> PreferenceStore::getString(const QString &key)
{
    QSqlQuery query(Storage::database());
    query.prepare(u"SELECT value FROM preferences WHERE key = ?"_s);
    query.addBindValue(key);
    if (!query.exec()) {
        qCWarning(lcStorage) << "Preference read failed:" << query.lastError().text();
        return std::nullopt;
    }
    // A stored NULL counts as absent, but an empty string is a value, so contains() is true for
    // it.
    if (!query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toString();
}

bool PreferenceStore::setString(const QString &key, const QString &value)
{
    QSqlQuery query(Storage::database());
    // The upsert relies on key being unique in the table; SQLite rejects the statement otherwise.
    query.prepare(u"INSERT INTO preferences(key, value) VALUES(?, ?) "
                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s);
    query.addBindValue(key);
    query.addBindValue(value);
    if (!query.exec()) {
        qCWarning(lcStorage) << "Preference write failed:" << query.lastError().text();
        return false;
    }
    return true;
}

bool PreferenceStore::remove(const QString &key)
{
    QSqlQuery query(Storage::database());
    query.prepare(u"DELETE FROM preferences WHERE key = ?"_s);
    query.addBindValue(key);
    if (!query.exec()) {
        qCWarning(lcStorage) << "Preference removal failed:" << query.lastError().text();
        return false;
    }
    return query.numRowsAffected() > 0;
}

} // namespace voxaly
