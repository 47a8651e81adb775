#include "service/note_store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <cstring>

#include "core/logging.h"
#include "core/storage.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

QVariant ownerValue(const NoteStore::Owner &owner)
{
    // A null binding is what `owner IS ?` matches for notes without an owner.
    return owner ? QVariant(*owner) : QVariant(QMetaType::fromType<QString>());
}

bool run(QSqlQuery &query, const char *what)
{
    if (query.exec())
        return true;
    qCWarning(lcStorage) << "Note store:" << what << "failed:" << query.lastError().text();
    return false;
}

bool runSql(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    qCWarning(lcStorage) << "Note store statement failed:" << query.lastError().text();
    return false;
}

/// One transaction; rolled back unless committed.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db) : m_db(db), m_open(db.transaction())
    {
        if (!m_open)
            qCWarning(lcStorage) << "Note store: cannot begin a transaction:" << m_db.lastError().text();
    }
    ~Transaction()
    {
        if (m_open)
            m_db.rollback();
    }
    bool isOpen() const { return m_open; }
    bool commit()
    {
        m_open = false;
        if (m_db.commit())
            return true;
        qCWarning(lcStorage) << "Note store: commit failed:" << m_db.lastError().text();
        m_db.rollback();
        return false;
    }

private:
    QSqlDatabase m_db;
    bool m_open;
};

bool insertRow(QSqlDatabase db, std::optional<qint64> position, const NoteStore::Record &record, bool readable,
               qint64 *inserted = nullptr)
{
    QSqlQuery query(db);
    query.prepare(u"INSERT INTO notes(position, owner, note_id, json, readable, digest) VALUES(?, ?, ?, ?, ?, ?)"_s);
    query.addBindValue(position ? QVariant(*position) : QVariant(QMetaType::fromType<qlonglong>()));
    query.addBindValue(ownerValue(record.owner));
    query.addBindValue(readable ? QVariant(record.id) : QVariant(QMetaType::fromType<QString>()));
    query.addBindValue(record.json);
    query.addBindValue(readable ? 1 : 0);
    query.addBindValue(readable ? QVariant(NoteStore::digestOf(record.json.toUtf8()))
                                : QVariant(QMetaType::fromType<qlonglong>()));
    if (!run(query, "insert"))
        return false;
    if (inserted)
        *inserted = query.lastInsertId().toLongLong();
    return true;
}

} // namespace

qint64 NoteStore::digestOf(const QByteArray &utf8)
{
    // FNV-1a over 8-byte words: the same on every machine (unlike qHash), and fast enough to
    // check every text of a large list at each load.
    constexpr quint64 prime = 1099511628211ull;
    quint64 hash = 14695981039346656037ull ^ quint64(utf8.size());
    const char *data = utf8.constData();
    qsizetype left = utf8.size();
    for (; left >= 8; left -= 8, data += 8) {
        quint64 word;
        std::memcpy(&word, data, 8);
        hash = (hash ^ word) * prime;
        hash ^= hash >> 32;
    }
    for (; left > 0; --left, ++data)
        hash = (hash ^ quint8(*data)) * prime;
    return qint64(hash);
}

bool NoteStore::ensureTable(QSqlDatabase db)
{
    // Positions only grow for new rows (SQLite picks max + 1), so the stored order is the
    // order of adding; rows taken over from the legacy list are placed before them.
    if (!runSql(db, u"CREATE TABLE IF NOT EXISTS notes ("
                    "position INTEGER PRIMARY KEY, owner TEXT, note_id TEXT, json TEXT NOT NULL, "
                    "readable INTEGER NOT NULL DEFAULT 1, digest INTEGER)"_s))
        return false;
    {
        // Tables made before texts carried a digest get the column; their rows are then
        // checked by reading them.
        QSqlQuery probe(db);
        if (!probe.exec(u"SELECT digest FROM notes LIMIT 0"_s)
            && !runSql(db, u"ALTER TABLE notes ADD COLUMN digest INTEGER"_s))
            return false;
    }
    return true
        && runSql(db, u"CREATE INDEX IF NOT EXISTS notes_owner ON notes(owner, position)"_s)
        && runSql(db, u"CREATE INDEX IF NOT EXISTS notes_owner_id ON notes(owner, note_id)"_s)
        && runSql(db, u"CREATE INDEX IF NOT EXISTS notes_unreadable ON notes(readable) WHERE readable = 0"_s)
        && runSql(db, u"CREATE INDEX IF NOT EXISTS notes_unchecked ON notes(owner, position) WHERE digest IS NULL"_s);
}

bool NoteStore::migrateLegacyList(const Reader &reader)
{
    QSqlDatabase db = Storage::database();
    if (!ensureTable(db))
        return false;
    QString legacy;
    {
        QSqlQuery query(db);
        query.prepare(u"SELECT value FROM preferences WHERE key = ?"_s);
        query.addBindValue(kLegacyKey);
        if (!run(query, "legacy read"))
            return false;
        if (!query.next())
            return true;
        legacy = query.value(0).toString();
    }

    nlohmann::json list;
    try {
        list = nlohmann::json::parse(legacy.toStdString());
    } catch (const nlohmann::json::exception &e) {
        qCWarning(lcNotes) << "The stored note list is not JSON; it is left in place:" << e.what();
        return true;
    }
    if (!list.is_array()) {
        qCWarning(lcNotes) << "The stored note list is not a list; it is left in place";
        return true;
    }

    Transaction transaction(db);
    if (!transaction.isOpen())
        return false;
    qint64 first = 1;
    {
        QSqlQuery query(db);
        if (!query.exec(u"SELECT min(position) FROM notes"_s)) {
            qCWarning(lcStorage) << "Note store: legacy placement failed:" << query.lastError().text();
            return false;
        }
        if (query.next() && !query.value(0).isNull())
            first = query.value(0).toLongLong() - qint64(list.size());
    }
    int unreadable = 0;
    qint64 position = first;
    for (const auto &element : list) {
        const QString text = element.is_string() ? QString::fromStdString(element.get<std::string>())
                                                 : QString::fromStdString(element.dump());
        std::optional<Record> record = element.is_string() ? reader(text) : std::nullopt;
        const bool readable = record.has_value();
        if (!readable) {
            ++unreadable;
            record = Record{std::nullopt, QString(), text};
        }
        if (!insertRow(db, position++, *record, readable))
            return false;
    }
    QSqlQuery remove(db);
    remove.prepare(u"DELETE FROM preferences WHERE key = ?"_s);
    remove.addBindValue(kLegacyKey);
    if (!run(remove, "legacy removal") || !transaction.commit())
        return false;
    qCInfo(lcNotes) << "Moved" << list.size() << "stored notes into the note table";
    if (unreadable)
        qCWarning(lcNotes) << unreadable << "stored notes could not be read; they are kept unchanged";
    return true;
}

std::optional<std::vector<NoteStore::Row>> NoteStore::rowsOf(const Owner &owner)
{
    return rowsOf(Storage::database(), owner);
}

std::optional<std::vector<NoteStore::Row>> NoteStore::rowsOf(QSqlDatabase db, const Owner &owner)
{
    if (!ensureTable(db))
        return std::nullopt;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The text as bytes: no conversion to UTF-16 for rows most of which are never shown.
    query.prepare(u"SELECT position, note_id, CAST(json AS BLOB), digest FROM notes "
                  "WHERE owner IS ? AND readable = 1 ORDER BY position"_s);
    query.addBindValue(ownerValue(owner));
    if (!run(query, "load"))
        return std::nullopt;
    std::vector<Row> rows;
    while (query.next()) {
        Row row{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toByteArray(), false};
        const QVariant digest = query.value(3);
        row.checked = !digest.isNull() && digest.toLongLong() == digestOf(row.json);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::vector<QString>> NoteStore::textsOf(const Owner &owner, const QString &id)
{
    QSqlDatabase db = Storage::database();
    if (!ensureTable(db))
        return std::nullopt;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Two index lookups: the rows stored under the id, and the few rows without a digest.
    query.prepare(u"SELECT position, json FROM notes WHERE owner IS ? AND note_id = ? AND readable = 1 "
                  "AND digest IS NOT NULL "
                  "UNION ALL SELECT position, json FROM notes WHERE owner IS ? AND readable = 1 AND digest IS NULL "
                  "ORDER BY 1"_s);
    query.addBindValue(ownerValue(owner));
    query.addBindValue(id);
    query.addBindValue(ownerValue(owner));
    if (!run(query, "lookup"))
        return std::nullopt;
    std::vector<QString> texts;
    while (query.next())
        texts.push_back(query.value(1).toString());
    return texts;
}

std::optional<qint64> NoteStore::append(const Record &record)
{
    QSqlDatabase db = Storage::database();
    qint64 position = 0;
    if (!ensureTable(db) || !insertRow(db, std::nullopt, record, true, &position))
        return std::nullopt;
    return position;
}

bool NoteStore::replace(qint64 position, const Record &record)
{
    QSqlDatabase db = Storage::database();
    if (!ensureTable(db))
        return false;
    QSqlQuery query(db);
    query.prepare(u"UPDATE notes SET note_id = ?, json = ?, digest = ? "
                  "WHERE position = ? AND owner IS ? AND readable = 1"_s);
    query.addBindValue(record.id);
    query.addBindValue(record.json);
    query.addBindValue(digestOf(record.json.toUtf8()));
    query.addBindValue(position);
    query.addBindValue(ownerValue(record.owner));
    return run(query, "update") && query.numRowsAffected() == 1;
}

namespace {
std::optional<int> removeRows(QSqlDatabase db, const NoteStore::Owner &owner, const std::vector<qint64> &positions)
{
    QSqlQuery query(db);
    query.prepare(u"DELETE FROM notes WHERE position = ? AND owner IS ? AND readable = 1"_s);
    int removed = 0;
    for (const qint64 position : positions) {
        query.bindValue(0, position);
        query.bindValue(1, ownerValue(owner));
        if (!run(query, "delete"))
            return std::nullopt;
        removed += query.numRowsAffected();
    }
    return removed;
}
} // namespace

std::optional<int> NoteStore::remove(const Owner &owner, const std::vector<qint64> &positions)
{
    QSqlDatabase db = Storage::database();
    if (!ensureTable(db))
        return std::nullopt;
    Transaction transaction(db);
    if (!transaction.isOpen())
        return std::nullopt;
    const std::optional<int> removed = removeRows(db, owner, positions);
    if (!removed || !transaction.commit())
        return std::nullopt;
    return removed;
}

std::optional<std::vector<qint64>> NoteStore::rewriteOwner(const Owner &owner, const std::vector<qint64> &positions,
                                                           const std::vector<Record> &records)
{
    QSqlDatabase db = Storage::database();
    if (!ensureTable(db))
        return std::nullopt;
    Transaction transaction(db);
    if (!transaction.isOpen() || !removeRows(db, owner, positions))
        return std::nullopt;
    std::vector<qint64> inserted;
    inserted.reserve(records.size());
    for (const Record &record : records) {
        qint64 position = 0;
        if (!insertRow(db, std::nullopt, record, true, &position))
            return std::nullopt;
        inserted.push_back(position);
    }
    if (!transaction.commit())
        return std::nullopt;
    return inserted;
}

int NoteStore::unreadableCount()
{
    QSqlDatabase db = Storage::database();
    if (!ensureTable(db))
        return 0;
    QSqlQuery query(db);
    if (!query.exec(u"SELECT count(*) FROM notes WHERE readable = 0"_s) || !query.next())
        return 0;
    return query.value(0).toInt();
}

} // namespace voxaly
