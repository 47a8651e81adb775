/*
 * Runs the typed query against the notes one search at a time and puts the rows, then their marks,
 * into the result list. New queries, further pages and changed notes go through schedule(), which
 * starts run() or, while one is under way, asks for another pass. A generation number, raised with
 * each new query, keeps a late answer to an older one out of the list.
 */
#include "note_search.h"

#include <QPointer>

#include "logging.h"
#include "note_controller.h"
#include "note_store.h"
#include "task.h"

namespace voxaly {

NoteSearch::NoteSearch(QObject *parent) : QObject(parent)
{
    NoteListModel *notes = NoteController::global()->noteList();
    // A change of the notes shown changes what a search finds.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(notes, signal, this, &NoteSearch::searchAgain);
    connect(notes, &QAbstractItemModel::dataChanged, this, &NoteSearch::searchAgain);
    connect(notes, &QAbstractItemModel::modelReset, this, &NoteSearch::searchAgain);
    connect(&NoteStore::instance(), &NoteStore::drained, this, [this] {
        if (m_behind)
            searchAgain();
    });
}

void NoteSearch::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    // A query of blanks or punctuation alone yields no terms, so it counts as inactive although it
    // holds text.
    const bool active = !SearchMarkup(query).isEmpty();
    if (m_active != active) {
        m_active = active;
        Q_EMIT activeChanged();
    }
    m_limit = kPageSize;
    // Raised before the early return below too, or a search still running would fill the list just
    // emptied.
    ++m_generation;
    if (!m_active) {
        m_results.setNotes({});
        m_results.setMarkup(SearchMarkup());
        m_behind = false;
        setBusy(false);
        setFailed(false);
        return;
    }
    setBusy(true);
    schedule();
}

void NoteSearch::clear()
{
    setQuery(QString());
}

void NoteSearch::loadMore()
{
    // Fewer rows than the limit means nothing is left to fetch: 37 rows of 50 stop here, while 50
    // of 50 raise the limit to 100 and search again from the top.
    if (!m_active || m_busy || m_results.count() < m_limit)
        return;
    m_limit += kPageSize;
    setBusy(true);
    schedule();
}

void NoteSearch::searchAgain()
{
    if (m_active)
        schedule();
}

void NoteSearch::schedule()
{
    // One search at a time; changes meanwhile ask for one more once it ends.
    if (m_running) {
        m_again = true;
        return;
    }
    detach(run());
}

QCoro::Task<> NoteSearch::run()
{
    // This object may be destroyed while the search is awaited, so no member is touched afterwards
    // until the pointer is checked.
    QPointer<NoteSearch> self(this);
    const quint64 generation = m_generation;
    const QString query = m_query;
    m_running = true;
    m_again = false;
    auto searching = NoteController::global()->searchNotes(query, m_limit);
    std::optional<NoteController::Found> found = co_await searching;
    if (!self)
        co_return;
    m_running = false;
    if (generation == m_generation) {
        if (found) {
            // The rows first, then the marks: a row that stays keeps its delegate.
            m_results.setNotes(std::move(found->notes));
            m_results.setMarkup(SearchMarkup(query));
            m_behind = found->behind;
        } else {
            qCWarning(lcNotes) << "The notes could not be searched";
        }
        setFailed(!found);
        // With another pass due, busy stays on until that pass ends.
        if (!m_again)
            setBusy(false);
    }
    // A newer query, or notes changed while this one ran.
    if (m_again && m_active)
        detach(run());
}

void NoteSearch::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void NoteSearch::setFailed(bool failed)
{
    if (m_failed == failed)
        return;
    m_failed = failed;
    Q_EMIT failedChanged();
}

} // namespace voxaly
