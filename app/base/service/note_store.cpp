#include "note_store.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "logging.h"
#include "signal_wait.h"
#include "storage.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

QVariant ownerValue(const NoteStore::Owner &owner)
{
    // A null binding is what `owner IS ?` matches for notes without an owner.
    return owner ? QVariant(*owner) : QVariant(QMetaType::fromType<QString>());
}

// Short: a busy database is reported back and tried again later, and the writer thread is
// free meanwhile for nothing else anyway; the UI thread never waits on it.
constexpr int kWriterBusyTimeoutMs = 200;
// Readers are not held up by a writer in WAL mode; only a checkpoint or recovery can.
constexpr int kReaderBusyTimeoutMs = 2000;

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
    // IMMEDIATE: a database another writer holds is found busy here, before any work.
    explicit Transaction(QSqlDatabase db) : m_db(db), m_open(statement(u"BEGIN IMMEDIATE"_s)) {}
    ~Transaction()
    {
        if (m_open)
            statement(u"ROLLBACK"_s);
    }
    bool isOpen() const { return m_open; }
    bool commit()
    {
        m_open = false;
        if (statement(u"COMMIT"_s))
            return true;
        qCWarning(lcStorage) << "Note store: commit failed:" << m_error;
        statement(u"ROLLBACK"_s);
        return false;
    }
    const QString &error() const { return m_error; }

private:
    bool statement(const QString &sql)
    {
        QSqlQuery query(m_db);
        if (query.exec(sql))
            return true;
        m_error = query.lastError().text();
        return false;
    }

    QSqlDatabase m_db;
    QString m_error;
    bool m_open;
};

bool insertRow(QSqlDatabase db, std::optional<qint64> position, const NoteStore::Record &record,
               bool readable, qint64 *inserted = nullptr, const QString &key = QString())
{
    QSqlQuery query(db);
    query.prepare(u"INSERT INTO notes(position, owner, note_id, json, readable, digest, entry_key) "
                  "VALUES(?, ?, ?, ?, ?, ?, ?)"_s);
    query.addBindValue(position ? QVariant(*position) : QVariant(QMetaType::fromType<qlonglong>()));
    query.addBindValue(ownerValue(record.owner));
    query.addBindValue(readable ? QVariant(record.id) : QVariant(QMetaType::fromType<QString>()));
    query.addBindValue(record.json);
    query.addBindValue(readable ? 1 : 0);
    query.addBindValue(readable ? QVariant(NoteStore::digestOf(record.json.toUtf8()))
                                : QVariant(QMetaType::fromType<qlonglong>()));
    query.addBindValue(key.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(key));
    if (!run(query, "insert"))
        return false;
    if (inserted)
        *inserted = query.lastInsertId().toLongLong();
    return true;
}

namespace searchIndex {

// The index holds its own copy of the three texts, keyed by the note's row: the texts live
// inside the note's JSON, and a copy lets a row be dropped from the index by its key alone.
const QString kTable = u"notes_search"_s;
const QStringList kTriggers = {u"notes_search_insert"_s, u"notes_search_delete"_s, u"notes_search_update"_s};

// A text that is not JSON (never one this store marks readable) is indexed as nothing
// rather than failing the write that stores it.
QString columnsOf(const QString &row)
{
    QString columns;
    for (const char *member : {"title", "text", "summary"}) {
        if (!columns.isEmpty())
            columns += u", "_s;
        columns += u"CASE WHEN json_valid(%1.json) THEN json_extract(%1.json, '$.%2') END"_s.arg(
            row, QLatin1StringView(member));
    }
    return columns;
}

/// Drops the index, mending it first when it is too damaged to be opened, which dropping needs.
bool drop(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (query.exec(u"DROP TABLE IF EXISTS notes_search"_s))
        return true;
    qCWarning(lcNotes) << "The search index cannot be dropped; it is mended first:"
                       << query.lastError().text();
    // Opening the index reads its layout record (row 10 of its data): an empty one, written
    // over whatever is there, lets it be opened, and so dropped.
    return runSql(db,
                  u"INSERT OR REPLACE INTO notes_search_data(id, block) VALUES(10, X'00000000000000')"_s) &&
           runSql(db, u"DROP TABLE notes_search"_s);
}

bool create(QSqlDatabase db)
{
    // Case and accents aside; two- and three-letter prefix indexes keep the short prefixes
    // typed first as quick as whole words.
    const QString insert = u"INSERT INTO notes_search(rowid, title, transcript, summary) "_s;
    return drop(db) &&
           std::all_of(
               kTriggers.begin(), kTriggers.end(),
               [&db](const QString &name) { return runSql(db, u"DROP TRIGGER IF EXISTS "_s + name); }) &&
           runSql(db, u"CREATE VIRTUAL TABLE notes_search USING fts5(title, transcript, summary, "
                      "tokenize = 'unicode61 remove_diacritics 2', prefix = '2 3')"_s) &&
           // Every write to the rows, whichever statement makes it, keeps the index in step
           // within its own transaction.
           runSql(db,
                  u"CREATE TRIGGER notes_search_insert AFTER INSERT ON notes WHEN new.readable = 1 BEGIN "_s +
                      insert + u"VALUES(new.position, "_s + columnsOf(u"new"_s) + u"); END"_s) &&
           runSql(db, u"CREATE TRIGGER notes_search_delete AFTER DELETE ON notes BEGIN "
                      "DELETE FROM notes_search WHERE rowid = old.position; END"_s) &&
           runSql(
               db,
               u"CREATE TRIGGER notes_search_update AFTER UPDATE OF position, json, readable ON notes BEGIN "
               "DELETE FROM notes_search WHERE rowid = old.position; "_s +
                   insert + u"SELECT new.position, "_s + columnsOf(u"new"_s) +
                   u" WHERE new.readable = 1; END"_s) &&
           runSql(db, insert + u"SELECT position, "_s + columnsOf(u"notes"_s) +
                          u" FROM notes WHERE readable = 1"_s);
}

bool rebuild(QSqlDatabase db)
{
    Transaction transaction(db);
    if (!transaction.isOpen() || !create(db))
        return false;
    if (!transaction.commit())
        return false;
    qCInfo(lcNotes) << "The search index of the notes was built anew";
    return true;
}

/// Whether the index and its triggers are all there: a database from before the index, or one
/// whose index was dropped, has to be given them.
std::optional<bool> complete(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(u"SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name = ?) "
                  "OR (type = 'trigger' AND name IN (?, ?, ?))"_s);
    query.addBindValue(kTable);
    for (const QString &name : kTriggers)
        query.addBindValue(name);
    if (!run(query, "index lookup") || !query.next())
        return std::nullopt;
    return query.value(0).toInt() == 1 + kTriggers.size();
}

/// Whether the index holds as many notes as the table; says so when it does not.
bool inStep(QSqlDatabase db)
{
    QSqlQuery counts(db);
    // Counted on indexes and on the index's table of text sizes (one small row per note),
    // not by reading every note and every indexed text.
    if (counts.exec(
            u"SELECT (SELECT count(*) FROM notes) - (SELECT count(*) FROM notes WHERE readable = 0) = "
            "(SELECT count(*) FROM notes_search_docsize)"_s) &&
        counts.next() && counts.value(0).toBool())
        return true;
    qCWarning(lcNotes) << "The search index does not hold every note; it is built anew";
    return false;
}

/// Whether the index of this database has been checked against its notes in this process.
bool checkedBefore(const QString &database)
{
    static QMutex mutex;
    static QSet<QString> checked;
    const QMutexLocker lock(&mutex);
    if (checked.contains(database))
        return true;
    checked.insert(database);
    return false;
}

} // namespace searchIndex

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

namespace {

/// The schema cookie of @p db: it changes with every change of its tables, indexes and triggers.
std::optional<qint64> schemaVersion(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(u"PRAGMA schema_version"_s) || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

/// Connections whose tables were prepared, with the schema they were prepared at: each write
/// then costs one look at the schema cookie instead of the statements of ensureTable.
class PreparedConnections
{
public:
    bool contains(QSqlDatabase db, qint64 schema)
    {
        const QMutexLocker lock(&m_mutex);
        const auto it = m_prepared.constFind(db.connectionName());
        return it != m_prepared.cend() && it->database == db.databaseName() && it->handle == handleOf(db) &&
               it->schema == schema;
    }
    void insert(QSqlDatabase db, qint64 schema)
    {
        const QMutexLocker lock(&m_mutex);
        m_prepared.insert(db.connectionName(), Prepared{db.databaseName(), handleOf(db), schema});
    }

private:
    struct Prepared
    {
        QString database;
        quintptr handle = 0;
        qint64 schema = 0;
    };
    // A connection closed and opened again keeps its name but gets another handle.
    static quintptr handleOf(QSqlDatabase db)
    {
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        return handle.isValid() ? quintptr(*static_cast<void *const *>(handle.constData())) : 0;
    }

    QMutex m_mutex;
    QHash<QString, Prepared> m_prepared;
};

PreparedConnections &preparedConnections()
{
    static PreparedConnections prepared;
    return prepared;
}

} // namespace

bool NoteStore::ensureTable(QSqlDatabase db)
{
    // Once per connection; a schema changed since (a table, index or trigger dropped, by a
    // test or by hand) is looked at again.
    const std::optional<qint64> schema = schemaVersion(db);
    if (schema && preparedConnections().contains(db, *schema))
        return true;
    if (!prepareTable(db))
        return false;
    if (const std::optional<qint64> prepared = schemaVersion(db))
        preparedConnections().insert(db, *prepared);
    return true;
}

bool NoteStore::prepareTable(QSqlDatabase db)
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
        if (!probe.exec(u"SELECT digest FROM notes LIMIT 0"_s) &&
            !runSql(db, u"ALTER TABLE notes ADD COLUMN digest INTEGER"_s))
            return false;
    }
    {
        QSqlQuery probe(db);
        if (!probe.exec(u"SELECT entry_key FROM notes LIMIT 0"_s) &&
            !runSql(db, u"ALTER TABLE notes ADD COLUMN entry_key TEXT"_s))
            return false;
    }
    return true && runSql(db, u"CREATE INDEX IF NOT EXISTS notes_owner ON notes(owner, position)"_s) &&
           runSql(db, u"CREATE INDEX IF NOT EXISTS notes_owner_id ON notes(owner, note_id)"_s) &&
           runSql(db,
                  u"CREATE INDEX IF NOT EXISTS notes_unreadable ON notes(readable) WHERE readable = 0"_s) &&
           runSql(
               db,
               u"CREATE INDEX IF NOT EXISTS notes_unchecked ON notes(owner, position) WHERE digest IS NULL"_s) &&
           runSql(
               db,
               u"CREATE UNIQUE INDEX IF NOT EXISTS notes_entry_key ON notes(entry_key) WHERE entry_key IS NOT NULL"_s) &&
           ensureSearchIndex(db);
}

bool NoteStore::ensureSearchIndex(QSqlDatabase db)
{
    const std::optional<bool> complete = searchIndex::complete(db);
    if (!complete)
        return false;
    if (!*complete)
        return searchIndex::rebuild(db);
    // Once a run, a cheap look for an index out of step (rows written while a trigger was
    // missing); a damaged one shows when a search fails, which then checks it in full.
    return searchIndex::checkedBefore(db.databaseName()) || searchIndex::inStep(db) ||
           searchIndex::rebuild(db);
}

bool NoteStore::checkSearchIndex(QSqlDatabase db)
{
    QSqlQuery check(db);
    // Rank 1: the index is compared with the texts it holds, not only with itself.
    if (!check.exec(u"INSERT INTO notes_search(notes_search, rank) VALUES('integrity-check', 1)"_s)) {
        qCWarning(lcNotes) << "The search index is damaged; it is built anew:" << check.lastError().text();
        return searchIndex::rebuild(db);
    }
    return searchIndex::inStep(db) || searchIndex::rebuild(db);
}

bool NoteStore::migrateLegacyList(const Reader &reader)
{
    return migrateLegacyList(Storage::database(), reader);
}

bool NoteStore::migrateLegacyList(QSqlDatabase db, const Reader &reader)
{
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

namespace {

/// Whether the note table exists; a reader must not create it (that needs the write lock).
std::optional<bool> hasTable(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'notes'"_s)) {
        qCWarning(lcStorage) << "Note store: schema read failed:" << query.lastError().text();
        return std::nullopt;
    }
    return query.next();
}

bool hasColumn(QSqlDatabase db, const QString &column)
{
    QSqlQuery probe(db);
    return probe.exec(u"SELECT "_s + column + u" FROM notes LIMIT 0"_s);
}

} // namespace

std::optional<std::vector<NoteStore::Row>> NoteStore::rowsOf(const Owner &owner)
{
    return rowsOf(Storage::database(), owner);
}

namespace {

/// The columns rowsOf and pageOf read, for a table of any age.
QString rowColumns(QSqlDatabase db)
{
    // A table from before texts carried a digest is read as one whose texts all need checking.
    const QString digest = hasColumn(db, u"digest"_s) ? u"digest"_s : u"NULL"_s;
    const QString entryKey = hasColumn(db, u"entry_key"_s) ? u"entry_key"_s : u"NULL"_s;
    // The text as bytes: no conversion to UTF-16 for rows most of which are never shown.
    return u"position, note_id, CAST(json AS BLOB), "_s + digest + u", "_s + entryKey;
}

/// The row the query is on, as rowColumns names its columns from @p first on.
NoteStore::Row rowOf(const QSqlQuery &query, int first = 0)
{
    NoteStore::Row row{query.value(first).toLongLong(),
                       query.value(first + 1).toString(),
                       query.value(first + 2).toByteArray(),
                       false,
                       {}};
    const QVariant stored = query.value(first + 3);
    row.checked = !stored.isNull() && stored.toLongLong() == NoteStore::digestOf(row.json);
    row.key = query.value(first + 4).toString();
    return row;
}

} // namespace

namespace {

/// The readable rows of @p owner that @p tail (after the owner's condition) selects, with
/// @p binds for its placeholders.
std::optional<std::vector<NoteStore::Row>> selectRows(QSqlDatabase db, const NoteStore::Owner &owner,
                                                      const QString &tail, const QVariantList &binds,
                                                      const char *what)
{
    const std::optional<bool> table = hasTable(db);
    if (!table)
        return std::nullopt;
    std::vector<NoteStore::Row> rows;
    if (!*table)
        return rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(u"SELECT "_s + rowColumns(db) + u" FROM notes WHERE owner IS ? AND readable = 1 "_s + tail);
    query.addBindValue(ownerValue(owner));
    for (const QVariant &value : binds)
        query.addBindValue(value);
    if (!run(query, what))
        return std::nullopt;
    while (query.next())
        rows.push_back(rowOf(query));
    return rows;
}

} // namespace

std::optional<std::vector<NoteStore::Row>> NoteStore::rowsOf(QSqlDatabase db, const Owner &owner)
{
    return selectRows(db, owner, u"ORDER BY position"_s, {}, "load");
}

std::optional<std::vector<NoteStore::Row>> NoteStore::pageOf(QSqlDatabase db, const Owner &owner,
                                                             qint64 below, int limit)
{
    // notes_owner (owner, position) walked backwards from @p below: a page costs its own rows.
    return selectRows(db, owner, u"AND position < ? ORDER BY position DESC LIMIT ?"_s, {below, limit},
                      "page");
}

std::optional<std::vector<QString>> NoteStore::textsOf(QSqlDatabase db, const Owner &owner, const QString &id)
{
    const std::optional<bool> table = hasTable(db);
    if (!table)
        return std::nullopt;
    std::vector<QString> texts;
    if (!*table)
        return texts;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (hasColumn(db, u"digest"_s)) {
        // Two index lookups: the rows stored under the id, and the few rows without a digest.
        query.prepare(
            u"SELECT position, json FROM notes WHERE owner IS ? AND note_id = ? AND readable = 1 "
            "AND digest IS NOT NULL "
            "UNION ALL SELECT position, json FROM notes WHERE owner IS ? AND readable = 1 AND digest IS NULL "
            "ORDER BY 1"_s);
        query.addBindValue(ownerValue(owner));
        query.addBindValue(id);
        query.addBindValue(ownerValue(owner));
    } else {
        query.prepare(u"SELECT position, json FROM notes WHERE owner IS ? AND readable = 1 ORDER BY 1"_s);
        query.addBindValue(ownerValue(owner));
    }
    if (!run(query, "lookup"))
        return std::nullopt;
    while (query.next())
        texts.push_back(query.value(1).toString());
    return texts;
}

namespace {

std::optional<int> removeRows(QSqlDatabase db, const NoteStore::Owner &owner,
                              const std::vector<qint64> &positions)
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

/// Gives the row at @p position @p record's text and owner: a note stored again from the
/// pending-notes file holds its latest version there.
bool overwriteRow(QSqlDatabase db, qint64 position, const NoteStore::Record &record)
{
    QSqlQuery query(db);
    query.prepare(u"UPDATE notes SET owner = ?, note_id = ?, json = ?, digest = ?, readable = 1 "
                  "WHERE position = ?"_s);
    query.addBindValue(ownerValue(record.owner));
    query.addBindValue(record.id);
    query.addBindValue(record.json);
    query.addBindValue(NoteStore::digestOf(record.json.toUtf8()));
    query.addBindValue(position);
    return run(query, "overwrite");
}

/// The row stored for a pending-notes key, if any: 0 when none, nothing on failure.
std::optional<qint64> positionOfKey(QSqlDatabase db, const QString &key)
{
    QSqlQuery query(db);
    query.prepare(u"SELECT position FROM notes WHERE entry_key = ?"_s);
    query.addBindValue(key);
    if (!run(query, "key lookup"))
        return std::nullopt;
    return query.next() ? query.value(0).toLongLong() : 0;
}

/// The row of @p slot, looked up by its key when the slot does not know it (a note stored by
/// an earlier run). 0 when there is none.
std::optional<qint64> positionOf(QSqlDatabase db, const NoteStore::Slot &slot)
{
    if (const qint64 position = slot.position.load()) {
        if (slot.storedId.isEmpty())
            return position;
        QSqlQuery query(db);
        query.prepare(u"SELECT position FROM notes WHERE position = ? AND note_id IS ?"_s);
        query.addBindValue(position);
        query.addBindValue(slot.storedId);
        if (!run(query, "row check"))
            return std::nullopt;
        return query.next() ? position : 0;
    }
    if (slot.key.isEmpty())
        return 0;
    return positionOfKey(db, slot.key);
}

} // namespace

std::optional<std::vector<qint64>> NoteStore::rewriteOwner(const Owner &owner,
                                                           const std::vector<qint64> &positions,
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

QString NoteStore::matchQueryOf(const QString &words)
{
    QStringList phrases;
    for (const QString &word : words.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts)) {
        // A word of punctuation alone would be an empty phrase, which matches nothing.
        const bool hasText =
            std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetterOrNumber(); });
        if (!hasText)
            continue;
        QString quoted = word;
        quoted.replace(u'"', u"\"\""_s);
        phrases << u'"' + quoted + u"\"*"_s;
    }
    return phrases.join(u' ');
}

namespace {

std::optional<std::vector<NoteStore::Hit>> findHits(QSqlDatabase db, const NoteStore::Owner &owner,
                                                    const QString &match, int limit)
{
    std::vector<NoteStore::Hit> hits;
    // Ranking reads every match, which for a word found in most notes is most of the index:
    // only the newest kRankedWindow matches are ranked. Such a word weighs next to nothing in
    // the ranking anyway, so the newest of them are what a user would look at first.
    qint64 oldest = 0;
    {
        QSqlQuery window(db);
        window.setForwardOnly(true);
        window.prepare(u"SELECT rowid FROM notes_search WHERE notes_search MATCH ? "
                       "ORDER BY rowid DESC LIMIT 1 OFFSET ?"_s);
        window.addBindValue(match);
        window.addBindValue(NoteStore::kRankedWindow - 1);
        if (!run(window, "search window"))
            return std::nullopt;
        if (window.next())
            oldest = window.value(0).toLongLong();
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The owner is the row's, not the index's: a note of another user is never a match. A
    // title counts most, then the summary; equal matches show newest first.
    query.prepare(u"SELECT n.position, n.note_id, CAST(n.json AS BLOB), n.digest, n.entry_key "
                  "FROM notes_search s JOIN notes n ON n.position = s.rowid "
                  "WHERE notes_search MATCH ? AND s.rowid >= ? AND n.owner IS ? AND n.readable = 1 "
                  "ORDER BY bm25(notes_search, 4.0, 1.0, 2.0), n.position DESC LIMIT ?"_s);
    query.addBindValue(match);
    query.addBindValue(oldest);
    query.addBindValue(ownerValue(owner));
    query.addBindValue(limit);
    if (!run(query, "search"))
        return std::nullopt;
    while (query.next()) {
        NoteStore::Row row = rowOf(query);
        hits.push_back(NoteStore::Hit{row.position, row.id, std::move(row)});
    }
    return hits;
}

} // namespace

std::optional<std::vector<NoteStore::Hit>> NoteStore::searchOf(QSqlDatabase db, const Owner &owner,
                                                               const QString &words, int limit)
{
    const QString match = matchQueryOf(words);
    if (match.isEmpty() || limit <= 0)
        return std::vector<Hit>();
    if (!ensureTable(db))
        return std::nullopt;
    if (std::optional<std::vector<Hit>> hits = findHits(db, owner, match, limit))
        return hits;
    // A damaged index fails the search: checked, and built anew when it is, it is asked again.
    if (!checkSearchIndex(db))
        return std::nullopt;
    return findHits(db, owner, match, limit);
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

NoteStore::NoteStore()
{
    // One writer thread: writes are stored in the order they were queued.
    m_writer.setMaxThreadCount(1);
    m_readers.setMaxThreadCount(2);
}

NoteStore::~NoteStore()
{
    m_writer.waitForDone();
    m_readers.waitForDone();
}

NoteStore &NoteStore::instance()
{
    // Owned by the application object, so that its threads end before the application does.
    static QPointer<NoteStore> store;
    if (!store) {
        store = new NoteStore;
        store->setParent(QCoreApplication::instance());
    }
    return *store;
}

QCoro::Task<std::optional<NoteStore::Snapshot>> NoteStore::readPage(Owner owner, qint64 below, int limit,
                                                                    bool count)
{
    std::function<std::optional<std::vector<Row>>(QSqlDatabase)> read =
        [owner, below, limit](QSqlDatabase db) { return pageOf(db, owner, below, limit); };
    auto reading = readOnWriter(std::move(read), count ? std::optional<Owner>(owner) : std::nullopt);
    co_return co_await reading;
}

QCoro::Task<std::optional<NoteStore::Snapshot>>
NoteStore::readOnWriter(std::function<std::optional<std::vector<Row>>(QSqlDatabase)> readRows,
                        std::optional<Owner> counted)
{
    // On a reader thread, a write could be stored after the rows were read and leave the queue
    // before the reader is heard from: the change would be in neither, and the next save of the
    // working copy would make its loss permanent. Between two writes, the last stored serial
    // says exactly which writes the rows hold.
    QPointer<NoteStore> self(this);
    std::atomic<quint64> *stored = &m_storedSerial;
    if (m_readsUnderWay == 0)
        m_storedDuringReads.clear();
    ++m_readsUnderWay;
    auto read = QtConcurrent::run(&m_writer, [readRows, counted, stored] {
        QSqlDatabase db = Storage::threadDatabase(kWriterBusyTimeoutMs);
        if (!db.isOpen())
            return std::optional<Snapshot>();
        QSqlQuery(u"PRAGMA busy_timeout = %1"_s.arg(kReaderBusyTimeoutMs), db);
        // Pages straight from the file mapping instead of copies in the connection's cache.
        QSqlQuery(u"PRAGMA mmap_size = 268435456"_s, db);
        std::optional<std::vector<Row>> rows = readRows(db);
        qint64 total = -1;
        if (rows && counted) {
            // On notes_owner alone, reading no row (a million of them took half a second):
            // unreadable rows count too, which is fine for sizing.
            QSqlQuery count(db);
            count.prepare(u"SELECT count(*) FROM notes WHERE owner IS ?"_s);
            count.addBindValue(ownerValue(*counted));
            if (run(count, "count") && count.next())
                total = count.value(0).toLongLong();
        }
        QSqlQuery(u"PRAGMA busy_timeout = %1"_s.arg(kWriterBusyTimeoutMs), db);
        if (!rows)
            return std::optional<Snapshot>();
        return std::optional<Snapshot>(Snapshot{std::move(*rows), stored->load(), total});
    });
    std::optional<Snapshot> snapshot = co_await read;
    // The writes stored after the rows were read may have left the queue before this line runs
    // (the drain can take a finished write without waiting for its event): they stay replayable
    // until no read is under way, and the caller replays them before anything else runs.
    if (self)
        --self->m_readsUnderWay;
    co_return snapshot;
}

QCoro::Task<std::optional<NoteStore::SearchPage>> NoteStore::search(Owner owner, QString words, int limit)
{
    // Between two writes, as readPage: the serial says which queued writes the hits miss.
    std::atomic<quint64> *stored = &m_storedSerial;
    auto found = QtConcurrent::run(&m_writer, [owner, words, limit, stored] {
        QSqlDatabase db = Storage::threadDatabase(kWriterBusyTimeoutMs);
        if (!db.isOpen())
            return std::optional<SearchPage>();
        std::optional<std::vector<Hit>> hits = searchOf(db, owner, words, limit);
        if (!hits)
            return std::optional<SearchPage>();
        return std::optional<SearchPage>(SearchPage{std::move(*hits), stored->load()});
    });
    co_return co_await found;
}

QCoro::Task<std::optional<std::vector<QString>>> NoteStore::readTexts(Owner owner, QString id)
{
    auto read = QtConcurrent::run(&m_readers, [owner, id] {
        QSqlDatabase db = Storage::threadDatabase(kReaderBusyTimeoutMs);
        if (!db.isOpen())
            return std::optional<std::vector<QString>>();
        return textsOf(db, owner, id);
    });
    co_return co_await read;
}

QCoro::Task<bool> NoteStore::migrateLegacy(Reader reader)
{
    auto moved = QtConcurrent::run(&m_writer, [reader] {
        QSqlDatabase db = Storage::threadDatabase(kWriterBusyTimeoutMs);
        return db.isOpen() && migrateLegacyList(db, reader);
    });
    co_return co_await moved;
}

void NoteStore::queueRecord(Write::Kind kind, SlotPtr slot, Record record, QFuture<void> gate)
{
    Write write;
    write.kind = kind;
    write.owner = record.owner;
    write.slot = std::move(slot);
    write.record = std::move(record);
    write.gate = std::move(gate);
    enqueue(std::move(write));
}

void NoteStore::queueAppend(SlotPtr slot, Record record, QFuture<void> gate)
{
    queueRecord(Write::Append, std::move(slot), std::move(record), std::move(gate));
}

void NoteStore::queueReplace(SlotPtr slot, Record record, QFuture<void> gate)
{
    queueRecord(Write::Replace, std::move(slot), std::move(record), std::move(gate));
}

void NoteStore::queueRemove(Owner owner, std::vector<SlotPtr> removed, QFuture<void> gate)
{
    Write write;
    write.kind = Write::Remove;
    write.owner = std::move(owner);
    write.removed = std::move(removed);
    write.gate = std::move(gate);
    enqueue(std::move(write));
}

void NoteStore::enqueue(Write write)
{
    write.serial = ++m_nextSerial;
    m_queue.push_back(std::move(write));
    Q_EMIT pendingCountChanged();
    if (!m_draining)
        detach(drain());
}

std::vector<NoteStore::Write> NoteStore::pendingOf(const Owner &owner, quint64 after) const
{
    std::vector<Write> writes;
    for (const std::deque<Write> *list : {&m_storedDuringReads, &m_queue}) {
        for (const Write &write : *list) {
            if (write.owner == owner && write.serial > after)
                writes.push_back(write);
        }
    }
    return writes;
}

bool NoteStore::isQueued(const QString &key) const
{
    return std::any_of(m_queue.begin(), m_queue.end(), [&key](const Write &write) {
        return (write.slot && write.slot->key == key) ||
               std::any_of(write.removed.begin(), write.removed.end(),
                           [&key](const SlotPtr &slot) { return slot->key == key; });
    });
}

bool NoteStore::hasPending(const Owner &owner) const
{
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [&owner](const Write &write) { return write.owner == owner; });
}

QCoro::Task<> NoteStore::idle()
{
    QPointer<NoteStore> self(this);
    while (self && !self->m_queue.empty()) {
        auto drained = nextSignal(self.data(), &NoteStore::drained);
        co_await drained;
    }
}

QCoro::Task<bool> NoteStore::waitStored(quint64 serial, std::chrono::milliseconds timeout)
{
    QPointer<NoteStore> self(this);
    const QDeadlineTimer deadline(timeout);
    while (self && self->m_storedSerial.load() < serial) {
        if (deadline.hasExpired())
            co_return false;
        const std::chrono::milliseconds left(deadline.remainingTime());
        auto next = nextSignal(self.data(), &NoteStore::pendingCountChanged, left);
        co_await next;
    }
    co_return bool(self);
}

void NoteStore::abandon()
{
    ++m_epoch;
    // An attempt under way ends as it would have with the process: its outcome is not heard.
    m_writer.waitForDone();
    m_queue.clear();
    m_storedDuringReads.clear();
    m_draining = false;
    m_recovered = false;
    m_journal.forget();
    setWaiting(false);
    Q_EMIT pendingCountChanged();
    Q_EMIT drained();
}

void NoteStore::setWaiting(bool waiting)
{
    if (m_waiting == waiting)
        return;
    m_waiting = waiting;
    Q_EMIT waitingChanged();
}

NoteStore::Outcome NoteStore::execute(const Write &write, std::atomic<quint64> *storedSerial)
{
    Outcome outcome;
    QSqlDatabase db = Storage::threadDatabase(kWriterBusyTimeoutMs);
    if (!db.isOpen()) {
        outcome.error = db.lastError().text();
        return outcome;
    }
    if (!ensureTable(db)) {
        outcome.error = u"the note table cannot be prepared"_s;
        return outcome;
    }
    Transaction transaction(db);
    if (!transaction.isOpen()) {
        outcome.error = transaction.error();
        return outcome;
    }
    qint64 assigned = 0;
    switch (write.kind) {
    case Write::Append: {
        // Stored already by an earlier try whose end was not seen (a crash): not again.
        const std::optional<qint64> existing =
            write.slot->key.isEmpty() ? 0 : positionOfKey(db, write.slot->key);
        if (!existing) {
            outcome.error = u"the note's row cannot be looked up"_s;
            return outcome;
        }
        assigned = *existing;
        if (assigned && !overwriteRow(db, assigned, write.record)) {
            outcome.error = u"the note cannot be updated"_s;
            return outcome;
        }
        if (!assigned && !insertRow(db, std::nullopt, write.record, true, &assigned, write.slot->key)) {
            outcome.error = u"the note cannot be inserted"_s;
            return outcome;
        }
        break;
    }
    case Write::Replace: {
        const std::optional<qint64> position = positionOf(db, *write.slot);
        if (!position) {
            outcome.error = u"the note's row cannot be looked up"_s;
            return outcome;
        }
        if (*position) {
            QSqlQuery query(db);
            query.prepare(u"UPDATE notes SET note_id = ?, json = ?, digest = ? "
                          "WHERE position = ? AND owner IS ? AND readable = 1"_s);
            query.addBindValue(write.record.id);
            query.addBindValue(write.record.json);
            query.addBindValue(digestOf(write.record.json.toUtf8()));
            query.addBindValue(*position);
            query.addBindValue(ownerValue(write.record.owner));
            if (!run(query, "update")) {
                outcome.error = u"the note cannot be updated"_s;
                return outcome;
            }
            if (query.numRowsAffected() == 1)
                assigned = *position;
        }
        // The row went away under us (removed by something else): the edit is kept as a new row.
        if (!assigned && !insertRow(db, std::nullopt, write.record, true, &assigned)) {
            outcome.error = u"the note cannot be inserted"_s;
            return outcome;
        }
        break;
    }
    case Write::Remove: {
        std::vector<qint64> positions;
        for (const SlotPtr &slot : write.removed) {
            const std::optional<qint64> position = positionOf(db, *slot);
            if (!position) {
                outcome.error = u"the note's row cannot be looked up"_s;
                return outcome;
            }
            if (*position)
                positions.push_back(*position);
        }
        if (!removeRows(db, write.owner, positions)) {
            outcome.error = u"the notes cannot be removed"_s;
            return outcome;
        }
        break;
    }
    }
    if (!transaction.commit()) {
        outcome.error = transaction.error();
        return outcome;
    }
    if (assigned)
        write.slot->position.store(assigned);
    storedSerial->store(write.serial);
    outcome.stored = true;
    return outcome;
}

QCoro::Task<> NoteStore::drain()
{
    QPointer<NoteStore> self(this);
    const quint64 epoch = m_epoch;
    m_draining = true;
    int refusals = 0;
    while (!m_queue.empty()) {
        QFuture<void> gate = m_queue.front().gate;
        if (gate.isValid() && !gate.isFinished()) {
            co_await gate;
            if (!self || self->m_epoch != epoch)
                co_return;
            continue;
        }
        const Write write = m_queue.front();
        std::atomic<quint64> *stored = &m_storedSerial;
        auto attempt = QtConcurrent::run(&m_writer, [write, stored] { return execute(write, stored); });
        const Outcome outcome = co_await attempt;
        if (!self || self->m_epoch != epoch)
            co_return;
        if (outcome.stored) {
            if (m_readsUnderWay > 0)
                m_storedDuringReads.push_back(std::move(m_queue.front()));
            else
                m_storedDuringReads.clear();
            m_queue.pop_front();
            // A pending note's line is done with once no queued write concerns it any more.
            std::vector<SlotPtr> touched = write.removed;
            if (write.slot)
                touched.push_back(write.slot);
            for (const SlotPtr &slot : touched) {
                if (slot->key.isEmpty())
                    continue;
                const bool stillQueued =
                    std::any_of(m_queue.begin(), m_queue.end(), [&slot](const Write &later) {
                        return later.slot == slot || std::find(later.removed.begin(), later.removed.end(),
                                                               slot) != later.removed.end();
                    });
                if (!stillQueued)
                    m_journal.settle(slot->key);
            }
            if (refusals)
                qCInfo(lcNotes) << "The notes database took the waiting change after" << refusals << "tries";
            refusals = 0;
            setWaiting(false);
            Q_EMIT pendingCountChanged();
            continue;
        }
        if (++refusals == 1)
            qCWarning(lcNotes) << "A note change cannot be stored yet; it is kept and tried again:"
                               << outcome.error;
        setWaiting(true);
        // 100 ms doubling up to 2 s: quick when the lock was brief, light when it is not.
        const std::chrono::milliseconds delay(std::min(100 << std::min(refusals - 1, 5), 2000));
        co_await QCoro::sleepFor(delay);
        if (!self || self->m_epoch != epoch)
            co_return;
    }
    m_draining = false;
    setWaiting(false);
    m_journal.compact();
    Q_EMIT drained();
}

} // namespace voxaly
