#include "service/recording_ledger.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "core/logging.h"
#include "core/storage.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

bool run(QSqlQuery &query)
{
    if (query.exec())
        return true;
    qCWarning(lcStorage) << "Recording ledger statement failed:" << query.lastError().text();
    return false;
}

/// One statement on the application database; false when it failed.
bool update(const QString &sql, const QVariantList &values)
{
    QSqlDatabase db = Storage::database();
    if (!RecordingLedger::ensureTable(db))
        return false;
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    return run(query);
}

QVariant textOrNull(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QMetaType::fromType<QString>());
}

RecordingLedger::Entry entryOf(const QSqlQuery &query)
{
    RecordingLedger::Entry e;
    e.file = query.value(0).toString();
    e.owner = query.value(1).toString();
    e.createdMs = query.value(2).toLongLong();
    e.durationSeconds = query.value(3).toInt();
    if (!query.value(4).isNull()) {
        Json format = Json::parse(query.value(4).toString().toStdString(), nullptr, false);
        if (format.is_object())
            e.format = std::move(format);
    }
    if (!query.value(5).isNull())
        e.noteId = query.value(5).toString();
    e.failure = query.value(6).toString();
    e.settled = query.value(7).toBool();
    return e;
}

const QString kColumns = u"file, owner, created_ms, duration_s, format, note_id, failure, settled"_s;

} // namespace

bool RecordingLedger::ensureTable(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(u"CREATE TABLE IF NOT EXISTS recordings (file TEXT PRIMARY KEY NOT NULL, "
                  "owner TEXT NOT NULL, created_ms INTEGER NOT NULL, duration_s INTEGER NOT NULL DEFAULT 0, "
                  "format TEXT, note_id TEXT, failure TEXT, settled INTEGER NOT NULL DEFAULT 0)"_s);
    return run(query);
}

bool RecordingLedger::isPlainFileName(const QString &file)
{
    return !file.isEmpty() && file != u"."_s && file != u".."_s && !file.contains(u'/') &&
           !file.contains(u'\\') && !file.contains(QChar(0));
}

bool RecordingLedger::begin(const QString &file, const QString &owner, qint64 createdMs)
{
    if (!isPlainFileName(file))
        return false;
    return update(u"INSERT OR REPLACE INTO recordings (file, owner, created_ms) VALUES (?, ?, ?)"_s,
                  {file, owner, createdMs});
}

bool RecordingLedger::setDuration(const QString &file, int seconds)
{
    return update(u"UPDATE recordings SET duration_s = ? WHERE file = ?"_s, {seconds, file});
}

bool RecordingLedger::setFormat(const QString &file, const std::optional<Json> &format)
{
    const std::optional<QString> text =
        format ? std::optional(QString::fromStdString(format->dump())) : std::nullopt;
    return update(u"UPDATE recordings SET format = ? WHERE file = ?"_s, {textOrNull(text), file});
}

bool RecordingLedger::linkNote(const QString &file, const QString &noteId)
{
    return update(u"UPDATE recordings SET note_id = ?, failure = NULL WHERE file = ?"_s, {noteId, file});
}

bool RecordingLedger::settle(const QString &file)
{
    return update(u"UPDATE recordings SET settled = 1, failure = NULL WHERE file = ?"_s, {file});
}

bool RecordingLedger::unlinkNote(const QString &file)
{
    return update(u"UPDATE recordings SET note_id = NULL WHERE file = ?"_s, {file});
}

bool RecordingLedger::setFailure(const QString &file, const QString &failure)
{
    return update(u"UPDATE recordings SET failure = ? WHERE file = ?"_s,
                  {textOrNull(failure.isEmpty() ? std::nullopt : std::optional(failure)), file});
}

bool RecordingLedger::forget(const QString &file)
{
    return update(u"DELETE FROM recordings WHERE file = ?"_s, {file});
}

bool RecordingLedger::transferOwner(const QString &from, const QString &to)
{
    return update(u"UPDATE recordings SET owner = ? WHERE owner = ?"_s, {to, from});
}

std::vector<RecordingLedger::Entry> RecordingLedger::entriesOf(const QString &owner)
{
    std::vector<Entry> entries;
    QSqlDatabase db = Storage::database();
    if (!ensureTable(db))
        return entries;
    QSqlQuery query(db);
    query.prepare(u"SELECT "_s + kColumns + u" FROM recordings WHERE owner = ? ORDER BY created_ms, file"_s);
    query.addBindValue(owner);
    if (!run(query))
        return entries;
    while (query.next()) {
        Entry e = entryOf(query);
        // A name that would lead out of the recordings folder was not written here.
        if (isPlainFileName(e.file))
            entries.push_back(std::move(e));
    }
    return entries;
}

std::optional<RecordingLedger::Entry> RecordingLedger::entry(const QString &file)
{
    QSqlDatabase db = Storage::database();
    if (!ensureTable(db))
        return std::nullopt;
    QSqlQuery query(db);
    query.prepare(u"SELECT "_s + kColumns + u" FROM recordings WHERE file = ?"_s);
    query.addBindValue(file);
    if (!run(query) || !query.next())
        return std::nullopt;
    return entryOf(query);
}

} // namespace voxaly
