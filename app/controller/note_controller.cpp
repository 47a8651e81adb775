#include "controller/note_controller.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QJsonDocument>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <unordered_map>

#include "core/controller_registry.h"
#include "core/logging.h"
#include "core/storage.h"
#include "core/task.h"
#include "service/preferences_util.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

std::optional<TranscriptModel> noteFromVariant(const QVariantMap &map)
{
    const QByteArray text = QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact);
    return NoteController::readNote(QString::fromUtf8(text));
}

} // namespace

struct NoteController::Loaded
{
    bool ok = false;
    std::vector<Entry> entries;
    int skipped = 0;
};

NoteController::NoteController() = default;
NoteController::~NoteController() = default;

NoteController *NoteController::global()
{
    // Never released: screens and the recorder share one working copy for the whole run.
    return ControllerRegistry::instance().ensure<NoteController>(true);
}

std::vector<std::shared_ptr<const TranscriptModel>> NoteController::userNotes() const
{
    std::vector<std::shared_ptr<const TranscriptModel>> notes;
    notes.reserve(m_userNotes.size());
    for (const Entry &entry : m_userNotes)
        notes.push_back(entry.note->shared());
    return notes;
}

std::optional<TranscriptModel> NoteController::readNote(const QString &json)
{
    return readNote(json.toUtf8());
}

std::optional<TranscriptModel> NoteController::readNote(const QByteArray &utf8)
{
    try {
        const Json value = Json::parse(utf8.constData(), utf8.constData() + utf8.size());
        if (!value.is_object()) {
            qCWarning(lcNotes) << "A stored note is not a JSON object; it is skipped";
            return std::nullopt;
        }
        return TranscriptModel::fromJson(value);
    } catch (const std::exception &e) {
        qCWarning(lcNotes) << "A stored note cannot be read; it is skipped:" << e.what();
        return std::nullopt;
    }
}

NoteStore::Record NoteController::recordOf(const TranscriptModel &note)
{
    return NoteStore::Record{note.userId, note.id, QString::fromStdString(note.toJson().dump())};
}

NoteStore::Record NoteController::storedRecordOf(const Entry &entry) const
{
    // A note as it was loaded is written back as the text it was read from.
    if (!entry.note->text().isEmpty())
        return NoteStore::Record{m_userId, entry.note->id(), QString::fromUtf8(entry.note->text())};
    return recordOf(entry.note->note());
}

void NoteController::setUserId(std::optional<QString> id)
{
    if (m_userId == id)
        return;
    m_userId = std::move(id);
    Q_EMIT userIdChanged();
}

void NoteController::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

QCoro::Task<> NoteController::loadUserIdAndNotes()
{
    QPointer<NoteController> self(this);
    std::optional<QString> id = co_await PreferencesUtil::getUserId();
    if (!self)
        co_return;
    setUserId(std::move(id));
    co_await _loadAllNotes();
}

QCoro::Task<> NoteController::_loadAllNotes()
{
    QPointer<NoteController> self(this);
    if (!m_migrated)
        m_migrated = NoteStore::migrateLegacyList([](const QString &json) -> std::optional<NoteStore::Record> {
            if (const auto note = readNote(json))
                return recordOf(*note);
            return std::nullopt;
        });
    // The table exists before the reader thread looks at it.
    NoteStore::ensureTable(Storage::database());

    const quint64 serial = ++m_loadSerial;
    ++m_loadsRunning;
    setLoading(true);
    auto loaded = std::make_shared<Loaded>();
    // Reading 100 000 rows takes a while, so it happens off the UI thread, on a connection of
    // its own; WAL lets it read while the UI thread writes. Texts this store wrote are taken as
    // they are and read into records only when shown or asked for; any other text is read
    // here, and skipped (but left stored) when it cannot be.
    for (int attempt = 0;; ++attempt) {
        const quint64 writesBefore = m_writeSerial;
        using Known = std::unordered_map<qint64, NotePtr>;
        auto known = std::make_shared<Known>();
        for (const Entry &entry : m_userNotes) {
            if (entry.position != 0 && !entry.note->text().isEmpty())
                known->emplace(entry.position, entry.note);
        }
        loaded = std::make_shared<Loaded>();
        const QString path = Storage::databasePath();
        const std::optional<QString> owner = m_userId;
        // The reader reports through a future, not through QThread::finished: a signal that
        // the thread emits before the waiting side has connected to it would be lost, and the
        // load would then never end.
        QPromise<void> done;
        QFuture<void> finished = done.future();
        done.start();
        std::unique_ptr<QThread> thread(QThread::create([path, owner, known, loaded, done = std::move(done)]() mutable {
            const QString name = u"voxaly-note-reader-"_s + QString::number(quintptr(loaded.get()), 16);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
                db.setDatabaseName(path);
                if (db.open()) {
                    // Pages straight from the file mapping: the connection is fresh, so its page
                    // cache would otherwise copy in every page of the list.
                    QSqlQuery(u"PRAGMA mmap_size = 268435456"_s, db);
                    if (auto rows = NoteStore::rowsOf(db, owner)) {
                        loaded->ok = true;
                        loaded->entries.reserve(rows->size());
                        for (NoteStore::Row &row : *rows) {
                            // A row unchanged since it was last read keeps its item, so that a
                            // reload signals only what changed.
                            const auto it = known->find(row.position);
                            if (it != known->end() && it->second->text() == row.json) {
                                loaded->entries.push_back(Entry{row.position, it->second});
                            } else if (row.checked) {
                                loaded->entries.push_back(Entry{
                                    row.position, std::make_shared<const NoteItem>(std::move(row.id), std::move(row.json))});
                            } else if (auto note = readNote(row.json)) {
                                loaded->entries.push_back(Entry{
                                    row.position, std::make_shared<const NoteItem>(std::move(*note), std::move(row.json))});
                            } else {
                                ++loaded->skipped;
                            }
                        }
                    }
                    db.close();
                } else {
                    qCWarning(lcStorage) << "Note store: cannot open the database for reading";
                }
            }
            QSqlDatabase::removeDatabase(name);
            done.finish();
        }));
        thread->start();
        co_await finished;
        thread->wait();
        thread.reset();
        if (!self)
            co_return;
        // A change written while the reader ran may be missing from what it read.
        if (m_writeSerial == writesBefore || attempt == 2)
            break;
    }

    const bool latest = serial == m_loadSerial;
    if (latest && loaded->ok) {
        m_userNotes = std::move(loaded->entries);
        // What was not written is dropped with the old working copy.
        m_needsRewrite = false;
        m_stalePositions.clear();
        if (loaded->skipped)
            qCWarning(lcNotes) << loaded->skipped << "stored notes could not be read; they are kept unchanged";
        fetchNotes();
    }
    if (--m_loadsRunning == 0)
        setLoading(false);
    if (!loaded->ok)
        throw NoteStoreError("The notes could not be read");
}

void NoteController::fetchNotes()
{
    std::vector<NotePtr> shown;
    shown.reserve(m_userNotes.size());
    for (auto it = m_userNotes.rbegin(); it != m_userNotes.rend(); ++it)
        shown.push_back(it->note);
    m_noteList.setNotes(std::move(shown));
}

bool NoteController::rewriteAll()
{
    std::vector<qint64> positions = m_stalePositions;
    std::vector<NoteStore::Record> records;
    records.reserve(m_userNotes.size());
    for (const Entry &entry : m_userNotes) {
        if (entry.position != 0)
            positions.push_back(entry.position);
        records.push_back(storedRecordOf(entry));
    }
    const auto inserted = NoteStore::rewriteOwner(m_userId, positions, records);
    if (!inserted) {
        m_needsRewrite = true;
        return false;
    }
    for (std::size_t i = 0; i < m_userNotes.size(); ++i)
        m_userNotes[i].position = (*inserted)[i];
    m_stalePositions.clear();
    m_needsRewrite = false;
    return true;
}

bool NoteController::save(const std::function<bool()> &change)
{
    ++m_writeSerial;
    // After a failed write the store lags behind the working copy; the whole copy is written
    // then, as a change of its own could not bring the two together again.
    if (m_needsRewrite)
        return rewriteAll();
    if (change())
        return true;
    return rewriteAll();
}

QCoro::Task<> NoteController::addNote(TranscriptModel note)
{
    note.userId = m_userId;
    m_userNotes.push_back(Entry{0, std::make_shared<const NoteItem>(std::move(note))});
    const NotePtr added = m_userNotes.back().note;
    const bool saved = save([this, added] {
        const auto position = NoteStore::append(recordOf(added->note()));
        if (!position)
            return false;
        m_userNotes.back().position = *position;
        return true;
    });
    if (!saved)
        throw NoteStoreError("The note could not be stored");
    fetchNotes();
    co_return;
}

QCoro::Task<> NoteController::updateNote(TranscriptModel note)
{
    const auto it = std::find_if(m_userNotes.begin(), m_userNotes.end(),
                                 [&note](const Entry &entry) { return entry.note->id() == note.id; });
    if (it == m_userNotes.end())
        co_return;
    note.userId = m_userId;
    it->note = std::make_shared<const NoteItem>(std::move(note));
    const std::size_t index = std::size_t(it - m_userNotes.begin());
    postNoteUpdatedNotification();
    const bool saved = save([this, index] {
        Entry &entry = m_userNotes[index];
        return entry.position != 0 && NoteStore::replace(entry.position, recordOf(entry.note->note()));
    });
    if (!saved)
        throw NoteStoreError("The note could not be updated");
    fetchNotes();
}

QCoro::Task<> NoteController::deleteNote(QString id)
{
    for (const Entry &entry : m_userNotes) {
        if (entry.note->id() == id && entry.position != 0)
            m_stalePositions.push_back(entry.position);
    }
    std::erase_if(m_userNotes, [&id](const Entry &entry) { return entry.note->id() == id; });
    const bool saved = save([this] {
        if (!NoteStore::remove(m_userId, m_stalePositions))
            return false;
        m_stalePositions.clear();
        return true;
    });
    if (!saved)
        throw NoteStoreError("The note could not be deleted");
    fetchNotes();
    co_return;
}

QCoro::Task<std::optional<TranscriptModel>> NoteController::getTranscriptByIdFromStorage(std::optional<QString> id)
{
    if (!id)
        co_return std::optional<TranscriptModel>();
    const auto texts = NoteStore::textsOf(m_userId, *id);
    if (!texts)
        throw NoteStoreError("The notes could not be read");
    for (const QString &text : *texts) {
        auto note = readNote(text);
        if (note && note->id == *id && note->userId == m_userId)
            co_return std::optional<TranscriptModel>(std::move(note));
    }
    co_return std::optional<TranscriptModel>();
}

void NoteController::postNoteUpdatedNotification()
{
    // Not waited for; the notification service posts it as a system notification.
    Q_EMIT noteUpdated(u"Note Updated"_s, u"Note has been updated"_s);
}

void NoteController::refresh()
{
    detach(loadUserIdAndNotes());
}

void NoteController::addNoteJson(const QVariantMap &json)
{
    if (auto note = noteFromVariant(json))
        detach(addNote(std::move(*note)));
}

void NoteController::updateNoteJson(const QVariantMap &json)
{
    if (auto note = noteFromVariant(json))
        detach(updateNote(std::move(*note)));
}

void NoteController::removeNote(const QString &id)
{
    detach(deleteNote(id));
}

QVariantMap NoteController::noteById(const QString &id) const
{
    for (const Entry &entry : m_userNotes) {
        if (entry.note->id() == id)
            return NoteListModel::toVariantMap(entry.note->note());
    }
    return {};
}

} // namespace voxaly
