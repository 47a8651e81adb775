/*
 * Keeps the open note changes twice: in memory as a map with an order list, and on disk as lines
 * that record() appends. settle() changes memory alone, so a finished entry stays in the file
 * until compact() writes what is left; after a crash before that, recover() returns it again.
 * Tasks on the one-thread pool work on copies of the path and bytes, while m_open and m_order are
 * touched only outside the pool.
 */
#include "note_journal.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

#include "logging.h"
#include "storage.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

// These words are the file format: entryOf() rejects a line whose state it does not know, so
// renaming one would drop lines already written.
QString stateName(NoteJournal::State state)
{
    switch (state) {
    case NoteJournal::State::Held:
        return u"held"_s;
    case NoteJournal::State::Add:
        return u"add"_s;
    case NoteJournal::State::Drop:
        return u"drop"_s;
    }
    return {};
}

QJsonValue optionalValue(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Null and a missing member read as no value, while an empty string stays a value of its own.
std::optional<QString> optionalOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

QByteArray lineOf(const NoteJournal::Entry &entry)
{
    QJsonObject object;
    object[u"key"_s] = entry.key;
    object[u"state"_s] = stateName(entry.state);
    object[u"owner"_s] = optionalValue(entry.owner);
    object[u"session"_s] = optionalValue(entry.session);
    object[u"note"_s] = entry.json;
    if (!entry.noteId.isEmpty())
        object[u"id"_s] = entry.noteId;
    // Compact JSON escapes line breaks inside the note, so one entry stays one line, which
    // recover() needs.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<NoteJournal::Entry> entryOf(const QByteArray &line)
{
    // Text that is not valid JSON gives an empty object here, whose missing key then rejects the
    // line.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const QString key = object.value(u"key"_s).toString();
    const QString state = object.value(u"state"_s).toString();
    if (key.isEmpty())
        return std::nullopt;
    NoteJournal::Entry entry;
    entry.key = key;
    if (state == u"held"_s)
        entry.state = NoteJournal::State::Held;
    else if (state == u"add"_s)
        entry.state = NoteJournal::State::Add;
    else if (state == u"drop"_s)
        entry.state = NoteJournal::State::Drop;
    else
        return std::nullopt;
    entry.owner = optionalOf(object.value(u"owner"_s));
    entry.session = optionalOf(object.value(u"session"_s));
    entry.json = object.value(u"note"_s).toString();
    entry.noteId = object.value(u"id"_s).toString();
    return entry;
}

bool syncedWrite(QFile &file, const QByteArray &bytes)
{
    // flush() hands Qt's buffer to the system, and fsync() then sends the system's copy to the
    // disk; swapped, the sync could miss bytes still in the buffer.
    return file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
}

bool appendLine(const QString &path, const QByteArray &line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFile::ReadOwner | QFile::WriteOwner) ||
        !syncedWrite(file, line)) {
        qCWarning(lcNotes) << "The pending-notes file cannot be written:" << file.errorString();
        return false;
    }
    return true;
}

void rewrite(const QString &path, const QByteArray &content)
{
    if (content.isEmpty()) {
        QFile::remove(path);
        return;
    }
    // A crash halfway leaves either the old file or the new one, never a torn one.
    const QString next = path + u".new"_s;
    QFile file(next);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner) ||
        !syncedWrite(file, content)) {
        qCWarning(lcNotes) << "The pending-notes file cannot be rewritten:" << file.errorString();
        return;
    }
    file.close();
    // rename() replaces the target in one step only within one file system, so the new file has to
    // lie beside the old one. If it fails, the old file stays.
    if (::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) != 0)
        qCWarning(lcNotes) << "The pending-notes file cannot be replaced";
}

} // namespace

NoteJournal::NoteJournal()
{
    // One thread: lines reach the file in the order they were recorded.
    m_disk.setMaxThreadCount(1);
}

NoteJournal::~NoteJournal()
{
    m_disk.waitForDone();
}

QString NoteJournal::path()
{
    return Storage::dataFolder() + u"/notes-pending.jsonl"_s;
}

QString NoteJournal::rowKey(qint64 position)
{
    return u"row:"_s + QString::number(position);
}

// "row:12" gives 12, while "row:x" gives 0, as a key without the prefix does.
qint64 NoteJournal::positionOfRowKey(const QString &key)
{
    if (!key.startsWith(u"row:"_s))
        return 0;
    bool ok = false;
    const qint64 position = key.mid(4).toLongLong(&ok);
    return ok && position > 0 ? position : 0;
}

QFuture<bool> NoteJournal::record(Entry entry)
{
    const QByteArray line = lineOf(entry);
    const QString key = entry.key;
    // A key recorded again keeps its first place in the order; only its entry is replaced.
    if (m_open.find(key) == m_open.end())
        m_order.push_back(key);
    m_open[key] = std::move(entry);
    return QtConcurrent::run(&m_disk, appendLine, path(), line);
}

void NoteJournal::settle(const QString &key)
{
    if (m_open.erase(key))
        std::erase(m_order, key);
}

QFuture<void> NoteJournal::compact()
{
    // The content is fixed at this call, and the rewrite queues behind earlier appends and ahead
    // of later ones. A line recorded afterwards is therefore added to the new file instead of
    // being overwritten.
    QByteArray content;
    for (const QString &key : m_order)
        content += lineOf(m_open.at(key));
    return QtConcurrent::run(&m_disk, rewrite, path(), content);
}

QCoro::Task<std::vector<NoteJournal::Entry>> NoteJournal::recover()
{
    const QString file = path();
    auto read = QtConcurrent::run(&m_disk, [file] {
        std::vector<Entry> entries;
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return entries;
        // A line torn by a crash is skipped; the ones before it were synced.
        while (!in.atEnd()) {
            const QByteArray line = in.readLine().trimmed();
            if (line.isEmpty())
                continue;
            if (auto entry = entryOf(line))
                entries.push_back(std::move(*entry));
            else
                qCWarning(lcNotes) << "A line of the pending-notes file cannot be read; it is skipped";
        }
        return entries;
    });
    std::vector<Entry> lines = co_await read;
    // Replays the lines in file order: "a" add, "b" add, "a" drop leaves "a" as drop, followed by
    // "b" as add.
    for (Entry &entry : lines) {
        if (m_open.find(entry.key) == m_open.end())
            m_order.push_back(entry.key);
        m_open[entry.key] = std::move(entry);
    }
    std::vector<Entry> entries;
    for (const QString &key : m_order)
        entries.push_back(m_open.at(key));
    co_return entries;
}

void NoteJournal::forget()
{
    m_open.clear();
    m_order.clear();
}

} // namespace voxaly
