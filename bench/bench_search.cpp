// Searching the notes list against the floor a store without a full-text index would have: a
// LIKE scan of the same rows for every word. 100 000 notes of the signed-in user (and 10 000 of
// another user of the computer), with words drawn from a vocabulary as often as a language
// uses them; queries from the most common word to a rare one, a prefix, two words and a word
// typed without its accent. The first page is timed as the list gets it: the search on the
// writer thread, the notes taken from the working copy, the marks of a screenful of rows.

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

#include "note_controller.h"
#include "note_store.h"
#include "preferences_util.h"
#include "storage.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

const QString kUser = u"user-bench"_s;
const QString kOther = u"user-other"_s;
constexpr int kNotes = 100000;
constexpr int kOtherNotes = 10000;
constexpr int kPage = 50;
constexpr int kRuns = 15;

/// Pronounceable words, the first ones the most frequent; a few carry accents.
std::vector<std::string> vocabulary(std::mt19937 &random)
{
    const char *onsets[] = {"b", "c", "d", "f", "g", "l",  "m",  "n",
                            "p", "r", "s", "t", "v", "tr", "pl", "st"};
    const char *vowels[] = {"a", "e", "i", "o", "u", "ai", "ou"};
    std::vector<std::string> words;
    std::uniform_int_distribution<int> onset(0, 15), vowel(0, 6), syllables(1, 3);
    while (words.size() < 4000) {
        std::string word;
        for (int s = syllables(random) + 1; s > 0; --s)
            word += std::string(onsets[onset(random)]) + vowels[vowel(random)];
        if (std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
    }
    // Rank 100: a word written with its accent, searched for without it.
    words[100] = "café";
    return words;
}

struct Corpus
{
    std::vector<std::string> words;
    std::mt19937 random{20240501};
    std::discrete_distribution<int> pick;

    Corpus()
    {
        words = vocabulary(random);
        std::vector<double> weights;
        for (std::size_t rank = 0; rank < words.size(); ++rank)
            weights.push_back(1.0 / double(rank + 1));
        pick = std::discrete_distribution<int>(weights.begin(), weights.end());
    }
    std::string sentence(int length)
    {
        std::string text;
        for (int i = 0; i < length; ++i) {
            if (i)
                text += ' ';
            text += words[std::size_t(pick(random))];
        }
        return text;
    }
    TranscriptModel note(int serial, const QString &owner)
    {
        Json json = Json::object();
        json["_id"] = QString::number(1700000000000LL + serial).toStdString();
        json["userId"] = owner.toStdString();
        json["title"] = sentence(4);
        json["text"] = sentence(80);
        json["summary"] = "## Summary\n- " + sentence(12) + "\n- " + sentence(12);
        json["file"] = "record_" + std::to_string(serial) + ".m4a";
        json["createdAt"] = "2024-05-01T10:00:00.000Z";
        return TranscriptModel::fromJson(json);
    }
};

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void figure(const QString &name, double value, const char *unit)
{
    std::printf("figure %s %.3f %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}

/// The floor: every word a LIKE over the stored texts of the user's rows, first page unranked
/// (or, with @p all, every match, as ranking them would need).
int likeScan(const QString &query, bool all = false)
{
    const QStringList words = query.split(u' ', Qt::SkipEmptyParts);
    QString sql = u"SELECT position FROM notes WHERE owner = ? AND readable = 1"_s;
    for (qsizetype i = 0; i < words.size(); ++i)
        sql += u" AND json LIKE ?"_s;
    if (!all)
        sql += u" LIMIT ?"_s;
    QSqlQuery scan(Storage::database());
    scan.setForwardOnly(true);
    scan.prepare(sql);
    scan.addBindValue(kUser);
    for (const QString &word : words)
        scan.addBindValue(QString(u"%"_s + word + u"%"_s));
    if (!all)
        scan.addBindValue(kPage);
    scan.exec();
    int found = 0;
    while (scan.next())
        ++found;
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"bench_search"_s);
    QLoggingCategory::setFilterRules(u"app.core.warning=false\napp.notes.info=false"_s);

    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    Storage::close();
    QCoro::waitFor(PreferencesUtil::saveUserId(kUser));

    Corpus corpus;
    std::vector<NoteStore::Record> mine, theirs;
    for (int i = 0; i < kNotes + kOtherNotes; ++i) {
        const bool other = i % 11 == 10;
        (other ? theirs : mine).push_back(NoteController::recordOf(corpus.note(i, other ? kOther : kUser)));
    }
    NoteStore::rewriteOwner(kOther, {}, theirs);
    NoteStore::rewriteOwner(kUser, {}, mine);
    theirs.clear();
    mine.clear();

    // What a database from before the index costs at its first open, and the check every run
    // makes once.
    {
        QSqlDatabase db = Storage::database();
        QSqlQuery(u"DROP TABLE notes_search"_s, db);
        QElapsedTimer timer;
        timer.start();
        NoteStore::ensureTable(db);
        figure(u"search_index_build_ms"_s, msSince(timer), "ms");
        timer.restart();
        NoteStore::checkSearchIndex(db);
        figure(u"search_index_check_ms"_s, msSince(timer), "ms");
    }

    NoteController controller;
    QCoro::waitFor(controller.loadUserIdAndNotes());

    const std::string &common = corpus.words[3];
    const std::string &middle = corpus.words[300];
    const std::string &rare = corpus.words[3500];
    const std::vector<std::pair<QString, QString>> queries = {
        {u"common"_s, QString::fromStdString(common)},
        {u"middle"_s, QString::fromStdString(middle)},
        {u"rare"_s, QString::fromStdString(rare)},
        {u"prefix"_s, QString::fromStdString(corpus.words[40].substr(0, 3))},
        {u"two_words"_s, QString::fromStdString(corpus.words[20] + " " + corpus.words[400])},
        {u"accent"_s, u"cafe"_s},
    };

    std::vector<double> all, allFloor;
    for (const auto &[kind, query] : queries) {
        std::vector<double> times, floorTimes, fullTimes;
        std::size_t found = 0;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            auto searching = controller.searchNotes(query, kPage);
            const std::optional<NoteController::Found> page = QCoro::waitFor(searching);
            NoteListModel list;
            list.setNotes(page ? page->notes : std::vector<NoteListModel::NotePtr>());
            list.setMarkup(SearchMarkup(query));
            for (int row = 0; row < std::min(20, list.count()); ++row) {
                const QModelIndex index = list.index(row);
                for (const int role :
                     {int(NoteListModel::TitleMarkupRole), int(NoteListModel::ExcerptMarkupRole),
                      int(NoteListModel::DateTextRole)})
                    index.data(role);
            }
            times.push_back(msSince(timer));
            found = page ? page->notes.size() : 0;

            // The floor has no accents folded: it looks for the word as stored.
            const QString stored = kind == u"accent"_s ? u"café"_s : query;
            timer.restart();
            likeScan(stored);
            floorTimes.push_back(msSince(timer));
            if (run < 3) {
                timer.restart();
                likeScan(stored, true);
                fullTimes.push_back(msSince(timer));
            }
        }
        figure(u"search_first_page_ms_"_s + kind, median(times), "ms");
        figure(u"search_floor_ms_"_s + kind, median(floorTimes), "ms");
        figure(u"search_floor_all_matches_ms_"_s + kind, median(fullTimes), "ms");
        figure(u"search_found_"_s + kind, double(found), "notes");
        all.insert(all.end(), times.begin(), times.end());
        allFloor.insert(allFloor.end(), floorTimes.begin(), floorTimes.end());
    }
    const double first = median(all);
    const double floor = median(allFloor);
    figure(u"search_first_page_ms"_s, first, "ms");
    figure(u"search_first_page_worst_ms"_s, *std::max_element(all.begin(), all.end()), "ms");
    figure(u"search_floor_ms"_s, floor, "ms");
    figure(u"search_ratio"_s, floor / std::max(first, 1e-6), "x");
    Storage::close();
    return 0;
}
