/*
 * Serves notes to item views and turns a changed list into row signals, with a full reset kept for
 * a list that shares nothing with the old one. Rows hold pointers that are compared by address, so
 * an edited note has to arrive as a new NoteItem; the same pointer counts as unchanged. setNotes
 * picks between reset and replaceRows, which trims the equal ends, removes unwanted rows and
 * inserts the new ones. An item may hold just its stored JSON text, parsed when its content is
 * first asked for.
 */
#include "note_list_model.h"

#include <algorithm>
#include <unordered_set>

#include "common_method.h"
#include "logging.h"
#include "qml_value.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

/// Whether @p small is a subsequence of @p large, both ranges compared by identity.
template<typename Small, typename Large>
bool isSubsequence(Small smallBegin, Small smallEnd, Large largeBegin, Large largeEnd)
{
    // One pass is enough, as an item is matched to the first equal one in the rest of the large
    // range. {B, D} is found in {A, B, C, D}; {D, B} is not, because nothing follows D. An empty
    // small range is found in any range.
    for (Large it = largeBegin; it != largeEnd && smallBegin != smallEnd; ++it) {
        if (*it == *smallBegin)
            ++smallBegin;
    }
    return smallBegin == smallEnd;
}

} // namespace

// Members are initialised in the order of their declaration, whatever this list says. m_id has to
// stay declared before m_note, which moves the note away.
NoteItem::NoteItem(TranscriptModel note)
    : m_id(note.id), m_note(std::make_shared<const TranscriptModel>(std::move(note)))
{
}

NoteItem::NoteItem(QString id, QByteArray text) : m_id(std::move(id)), m_text(std::move(text))
{
}

NoteItem::NoteItem(TranscriptModel note, QByteArray text)
    : m_id(note.id), m_text(std::move(text)), m_note(std::make_shared<const TranscriptModel>(std::move(note)))
{
}

// The parsed note is cached from a const method without a lock, so the first call must not run on
// two threads at once. A failed parse is cached too, as an empty note, and is not tried again.
const TranscriptModel &NoteItem::note() const
{
    if (!m_note) {
        TranscriptModel read;
        try {
            read = TranscriptModel::fromJson(
                Json::parse(m_text.constData(), m_text.constData() + m_text.size()));
        } catch (const std::exception &e) {
            // The store checked this text when it loaded it; only a fault gets here.
            qCWarning(lcNotes) << "A stored note cannot be read; it is shown without content:" << e.what();
        }
        // The id kept beside the text wins over the parsed one, so a note that could not be read
        // still has its identity.
        read.id = m_id;
        m_note = std::make_shared<const TranscriptModel>(std::move(read));
    }
    return *m_note;
}

std::shared_ptr<const TranscriptModel> NoteItem::shared() const
{
    // Fills the cache first; an item built from text alone would otherwise hand out a null
    // pointer.
    note();
    return m_note;
}

NoteListModel::NoteListModel(QObject *parent) : QAbstractListModel(parent)
{
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NoteItem &item = *m_notes[std::size_t(index.row())];
    if (role == NoteIdRole)
        return item.id();
    // Only now is the stored text read: a list shows a screenful of its rows.
    const TranscriptModel &note = item.note();
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return note.title;
    case CreatedAtRole:
        return note.createdAt ? note.createdAt->dateTime() : QDateTime();
    case DateTextRole:
        return CommonMethod::formatDateTime(note.createdAt ? std::optional(note.createdAt->dateTime())
                                                           : std::nullopt);
    case FormatIconRole:
        return formatIconOf(note);
    case TextRole:
        return note.text.value_or(QString());
    case SummaryRole:
        return note.summary.value_or(QString());
    case FileRole:
        return note.file.value_or(QString());
    case NoteRole:
        return qmlvalue::forQml(this, note.toJson());
    case TitleMarkupRole:
        return m_markup.mark(note.title);
    case ExcerptMarkupRole: {
        // The transcript first: it is what was said; a summary match shows when it alone has one.
        constexpr int kExcerptLength = 140;
        for (const std::optional<QString> *field : {&note.text, &note.summary}) {
            if (!*field)
                continue;
            if (QString excerpt = m_markup.excerpt(**field, kExcerptLength); !excerpt.isEmpty())
                return excerpt;
        }
        return QString();
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> NoteListModel::roleNames() const
{
    return {
        {NoteIdRole, "noteId"},
        {TitleRole, "title"},
        {CreatedAtRole, "createdAt"},
        {DateTextRole, "dateText"},
        {FormatIconRole, "formatIcon"},
        {TextRole, "text"},
        {SummaryRole, "summary"},
        {FileRole, "file"},
        {NoteRole, "note"},
        {TitleMarkupRole, "titleMarkup"},
        {ExcerptMarkupRole, "excerptMarkup"},
    };
}

void NoteListModel::setMarkup(SearchMarkup markup)
{
    m_markup = std::move(markup);
    // Both roles are derived from m_markup, so views need to fetch just these again. An empty list
    // has no last row to name in the signal.
    if (!m_notes.empty())
        Q_EMIT dataChanged(index(0), index(count() - 1), {TitleMarkupRole, ExcerptMarkupRole});
}

QVariant NoteListModel::get(int row) const
{
    if (row < 0 || row >= count())
        return qmlvalue::forQml(this, Json::object());
    return qmlvalue::forQml(this, m_notes[std::size_t(row)]->note().toJson());
}

QString NoteListModel::formatIconOf(const TranscriptModel &note)
{
    if (!note.format)
        return {};
    // An emoji wins over SVG markup; a null value counts as absent.
    if (!note.format->emoji.is_null())
        return note.format->emojiText();
    if (!note.format->svg.is_null())
        return note.format->svgText();
    return {};
}

void NoteListModel::setNotes(std::vector<NotePtr> target)
{
    // A cheap test before the set is built: if the first or last current row occurs in the target,
    // the lists overlap and a reset is ruled out.
    const bool common = std::any_of(target.begin(), target.end(), [this](const NotePtr &note) {
        return !m_notes.empty() && (note == m_notes.front() || note == m_notes.back());
    });
    // A list of the same length is changed row by row, as replaceRows does.
    if (!common && !m_notes.empty() && !target.empty() && target.size() != m_notes.size()) {
        std::unordered_set<const NoteItem *> wanted;
        for (const NotePtr &note : target)
            wanted.insert(note.get());
        if (std::none_of(m_notes.begin(), m_notes.end(),
                         [&wanted](const NotePtr &note) { return wanted.count(note.get()); })) {
            // Nothing in common: another list altogether.
            beginResetModel();
            m_notes.assign(std::make_move_iterator(target.begin()), std::make_move_iterator(target.end()));
            endResetModel();
            Q_EMIT countChanged();
            return;
        }
    }
    replaceRows(0, count(), std::move(target));
}

// Makes the rows from row to row + count - 1 equal to target and leaves the others alone. From A B
// C D E to A C X E, the prefix is A and the suffix E; D and then B are removed, C stays, and X is
// inserted at row 2. The parameter hides the method count(), hence this->count().
void NoteListModel::replaceRows(int row, int count, std::vector<NotePtr> target)
{
    const int before = this->count();
    const std::size_t base = std::size_t(row);
    const std::size_t oldSize = std::size_t(count);
    const std::size_t newSize = target.size();
    const auto at = [this, base](std::size_t i) -> const NotePtr & { return m_notes[base + i]; };
    std::size_t prefix = 0;
    while (prefix < oldSize && prefix < newSize && at(prefix) == target[prefix])
        ++prefix;
    std::size_t suffix = 0;
    // The suffix is limited to what the prefix left over, so that no row is counted twice. From A
    // A to A, the prefix is 1 and the suffix 0, and one row goes.
    while (suffix < oldSize - prefix && suffix < newSize - prefix &&
           at(oldSize - 1 - suffix) == target[newSize - 1 - suffix])
        ++suffix;
    const std::size_t oldEnd = oldSize - suffix;
    const std::size_t newEnd = newSize - suffix;

    // Middles of equal length are overwritten in place, even for a mere change of order: A B C to
    // B A C reports rows 0 and 1 as changed and moves nothing.
    if (oldEnd - prefix == newEnd - prefix) {
        if (oldEnd == prefix)
            return;
        // Same rows, other records: the notes there were changed.
        std::copy(target.begin() + std::ptrdiff_t(prefix), target.begin() + std::ptrdiff_t(newEnd),
                  m_notes.begin() + std::ptrdiff_t(base + prefix));
        Q_EMIT dataChanged(index(int(base + prefix)), index(int(base + oldEnd - 1)));
        return;
    }

    std::unordered_set<const NoteItem *> wanted;
    for (std::size_t i = prefix; i < newEnd; ++i)
        wanted.insert(target[i].get());
    // Counts the middle rows that survive the removal. Afterwards they stand together directly
    // behind the prefix, which is what keptEnd relies on.
    std::size_t shared = 0;
    for (std::size_t i = prefix; i < oldEnd; ++i)
        shared += wanted.count(at(i).get());

    // First the rows that go, run by run from the back so that earlier rows keep their place.
    std::size_t end = oldEnd;
    while (end > prefix) {
        if (wanted.count(at(end - 1).get())) {
            --end;
            continue;
        }
        std::size_t begin = end - 1;
        while (begin > prefix && !wanted.count(at(begin - 1).get()))
            --begin;
        dropRows(base + begin, base + end);
        end = begin;
    }
    // Then the new rows, when the kept ones are in the wanted order; otherwise the kept rows
    // are replaced as a block.
    const std::size_t keptEnd = prefix + shared;
    if (!isSubsequence(m_notes.begin() + std::ptrdiff_t(base + prefix),
                       m_notes.begin() + std::ptrdiff_t(base + keptEnd),
                       target.begin() + std::ptrdiff_t(prefix), target.begin() + std::ptrdiff_t(newEnd))) {
        // Kept rows C B with the target B X C end up here: inserting alone cannot swap them, so
        // both go and three rows come in.
        dropRows(base + prefix, base + keptEnd);
    }
    insertRuns(target, base, prefix, newEnd);
    if (this->count() != before)
        Q_EMIT countChanged();
}

void NoteListModel::insertNotes(int row, std::vector<NotePtr> notes)
{
    // An empty insertion would give beginInsertRows a last row before its first. Otherwise row may
    // equal count(), which appends.
    if (notes.empty())
        return;
    beginInsertRows({}, row, row + int(notes.size()) - 1);
    m_notes.insert(m_notes.begin() + row, std::make_move_iterator(notes.begin()),
                   std::make_move_iterator(notes.end()));
    endInsertRows();
    Q_EMIT countChanged();
}

void NoteListModel::replaceNote(int row, NotePtr note)
{
    // The row is not checked here, so the caller must pass an existing one.
    if (m_notes[std::size_t(row)] == note)
        return;
    m_notes[std::size_t(row)] = std::move(note);
    Q_EMIT dataChanged(index(row), index(row));
}

void NoteListModel::removeNotes(int row, int count)
{
    if (count <= 0)
        return;
    // The end is exclusive: row 2 with a count of 3 drops rows 2 to 4, which must exist.
    dropRows(std::size_t(row), std::size_t(row + count));
    Q_EMIT countChanged();
}

// Sends the row signals but not countChanged, which the callers emit once their whole change is
// done.
void NoteListModel::dropRows(std::size_t begin, std::size_t end)
{
    if (end <= begin)
        return;
    // Qt takes an inclusive last row, hence end - 1. The vector may change only between the begin
    // and end calls, or views would see rows that do not match the signals.
    beginRemoveRows({}, int(begin), int(end - 1));
    m_notes.erase(m_notes.begin() + std::ptrdiff_t(begin), m_notes.begin() + std::ptrdiff_t(end));
    endRemoveRows();
}

void NoteListModel::insertRuns(const std::vector<NotePtr> &target, std::size_t base, std::size_t from,
                               std::size_t to)
{
    // The rows from base + @p from on hold a subsequence of target[from, to) followed by the
    // kept tail.
    std::size_t row = base + from;
    // Walks the rows and the target in step. With rows B D and the target A B C D, A is inserted
    // at row 0, B matches, C is inserted at row 2, and D matches.
    std::size_t wanted = from;
    while (wanted < to) {
        if (row < m_notes.size() && m_notes[row] == target[wanted]) {
            ++row;
            ++wanted;
            continue;
        }
        std::size_t end = wanted;
        // The run grows until the target reaches the existing row again, so neighbouring new notes
        // go in under one signal. With no row left, it takes the rest up to the end of the range.
        while (end < to && !(row < m_notes.size() && m_notes[row] == target[end]))
            ++end;
        beginInsertRows({}, int(row), int(row + (end - wanted) - 1));
        m_notes.insert(m_notes.begin() + std::ptrdiff_t(row), target.begin() + std::ptrdiff_t(wanted),
                       target.begin() + std::ptrdiff_t(end));
        endInsertRows();
        // Steps over the inserted run, back to the existing row that ended it.
        row += end - wanted;
        wanted = end;
    }
}

} // namespace voxaly
