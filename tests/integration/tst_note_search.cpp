// Searching the notes on a real SQLite database: what a query finds (prefixes, case, accents,
// several words, the query language's own characters typed as text, another user's notes),
// the order of the matches, the index following edits and deletions through the controller,
// an index missing or damaged when the database is opened, and the marks the list shows.

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "note_controller.h"
#include "note_list_model.h"
#include "note_store.h"
#include "preferences_util.h"
#include "search_markup.h"
#include "storage.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

// Checks note search end to end by storing a small set of notes in a throwaway SQLite database,
// running queries and comparing the ids that come back. Before each test a fresh data folder is
// made, the current user id is saved, and four notes of one user and one of another are written.
// Most tests ask the store directly. The editing test goes through the controller instead and
// waits for the store to be idle after each change, since a change can be acknowledged before its
// row is written. The last tests need no query at all and check the marked text and the list model
// that shows it.
const QString kUser = u"user-search"_s;
const QString kOther = u"user-other"_s;

// Builds the note through fromJson, so a test note takes the parsing path of stored ones. The
// creation time is the same for every note, so it cannot tell two of them apart in a ranking.
TranscriptModel makeNote(const QString &id, const std::string &title, const std::string &text,
                         const std::string &summary = {}, const QString &owner = kUser)
{
    Json json = Json::object();
    json["_id"] = id.toStdString();
    json["userId"] = owner.toStdString();
    json["title"] = title;
    json["text"] = text;
    // With no summary the key is left out altogether, rather than stored as an empty string.
    if (!summary.empty())
        json["summary"] = summary;
    json["createdAt"] = "2024-05-01T10:00:00.000Z";
    return TranscriptModel::fromJson(json);
}

// Keeps the order of the hits, which the ranking test depends on.
QStringList idsOf(const std::vector<NoteStore::Hit> &hits)
{
    QStringList ids;
    for (const auto &hit : hits)
        ids << hit.id;
    return ids;
}

// For comparisons where only the set of ids counts; the list is taken by value, so the caller's
// order is untouched.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

/// The ids of the user's notes a search finds, straight from the store.
QStringList found(const QString &query, const QString &owner = kUser)
{
    // The limit of 50 is well above the number of notes these tests store, so no expected match is
    // cut off.
    const auto hits = NoteStore::searchOf(Storage::database(), owner, query, 50);
    // A failed search must not look like one without matches. The marker is no note's id, so
    // comparing it even with an empty expected list fails.
    if (!hits) {
        qWarning() << "The search failed";
        return {u"<failed>"_s};
    }
    return idsOf(*hits);
}

// Same question as found(), but asked of the shared controller, which answers with note objects
// for its current user instead of bare hits.
QStringList foundThroughController(const QString &query)
{
    auto searching = NoteController::global()->searchNotes(query, 50);
    const auto page = QCoro::waitFor(searching);
    if (!page)
        return {u"<failed>"_s};
    QStringList ids;
    for (const auto &note : page->notes)
        ids << note->id();
    return ids;
}

// Writes the notes as one batch, in the record form the controller itself produces. QVERIFY needs
// a void function and returns only from this helper: the calling test runs on, though it is
// already marked as failed.
void storeAll(const std::vector<TranscriptModel> &notes, const QString &owner)
{
    std::vector<NoteStore::Record> records;
    for (const auto &note : notes)
        records.push_back(NoteController::recordOf(note));
    QVERIFY(NoteStore::rewriteOwner(owner, {}, records));
}

// Changes the database behind the store's back, which is how the tests damage the index or plant
// an unreadable row.
void execOrFail(const QString &sql)
{
    QSqlQuery query(Storage::database());
    QVERIFY2(query.exec(sql), qPrintable(sql));
}

} // namespace

class NoteSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The order matters: queued writes end first, then the folder changes, then the old connection
    // is closed so that the next use opens a database in the new folder. Only then are the user id
    // and the notes stored.
    void init()
    {
        QCoro::waitFor(NoteStore::instance().idle());
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("XDG_DATA_HOME", m_home->path().toUtf8());
        Storage::close();
        QCoro::waitFor(PreferencesUtil::saveUserId(kUser));
        // The words are spread on purpose: "milk" and "station" are in different notes, "near" is
        // in two notes in different case, and "title" and "stars" occur as plain text in the
        // launch note.
        storeAll({makeNote(u"groceries"_s, "Grocery list", "Buy milk and bread tomorrow", "- milk\n- bread"),
                  makeNote(u"cafe"_s, "Café meeting", "We met at the CAFÉ near the station",
                           "Résumé of the meeting"),
                  makeNote(u"launch"_s, "Project NEAR launch",
                           "The quote \"ship it\" was said; stars * everywhere; title: unusual"),
                  makeNote(u"naive"_s, "Naïve plan", "Straße und Ärger")},
                 kUser);
        // Shares "grocery" and "milk" with the first user's note, so a search that ignored the
        // owner would return one id too many.
        storeAll({makeNote(u"secret"_s, "Grocery secret", "milk for another user", {}, kOther)}, kOther);
    }

    // The database is closed before the temporary folder goes, because resetting the folder
    // deletes the file underneath.
    void cleanup()
    {
        QCoro::waitFor(NoteStore::instance().idle());
        Storage::close();
        m_home.reset();
    }

    void queriesFindTheirNotes_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("prefix") << u"groc"_s << QStringList{u"groceries"_s};
        QTest::newRow("whole word, another case") << u"GROCERY"_s << QStringList{u"groceries"_s};
        QTest::newRow("accent left out") << u"cafe"_s << QStringList{u"cafe"_s};
        QTest::newRow("accent typed") << u"RÉSUMÉ"_s << QStringList{u"cafe"_s};
        QTest::newRow("diaeresis left out") << u"naive"_s << QStringList{u"naive"_s};
        QTest::newRow("umlaut left out") << u"arger"_s << QStringList{u"naive"_s};
        QTest::newRow("every word needed") << u"milk tomorrow"_s << QStringList{u"groceries"_s};
        // One word is in the groceries note and the other in the cafe note; all words have to be
        // in the same note.
        QTest::newRow("words in no one note") << u"milk station"_s << QStringList{};
        QTest::newRow("word order free") << u"bread buy"_s << QStringList{u"groceries"_s};
        QTest::newRow("in the summary only") << u"resume"_s << QStringList{u"cafe"_s};
        QTest::newRow("quotes as text") << u"\"ship it\""_s << QStringList{u"launch"_s};
        // Handed to FTS5 as it stands, a lone quote would be a syntax error and the search would
        // give the failure marker.
        QTest::newRow("unbalanced quote") << u"\"milk"_s << QStringList{u"groceries"_s};
        QTest::newRow("asterisk alone") << u"*"_s << QStringList{};
        QTest::newRow("asterisk beside a word") << u"stars *"_s << QStringList{u"launch"_s};
        // No stored word begins with "lk", so the pieces on either side of the asterisk cannot
        // both match.
        QTest::newRow("asterisk inside") << u"mi*lk"_s << QStringList{};
        QTest::newRow("NEAR as a word") << u"NEAR"_s << QStringList{u"cafe"_s, u"launch"_s};
        // As an FTS5 operator this would find the groceries note, where the two words stand close
        // together. As text it also needs the word "near", which that note lacks.
        QTest::newRow("NEAR group as text") << u"NEAR(milk bread)"_s << QStringList{};
        // As a column filter this would find the groceries note. As text it needs "title" and
        // "grocery" in one note, and the note with "title" has no "grocery".
        QTest::newRow("column filter as text") << u"title:grocery"_s << QStringList{};
        QTest::newRow("column words as text") << u"title: unusual"_s << QStringList{u"launch"_s};
        // As an operator this would return two notes; as text "or" is a third word to be found.
        QTest::newRow("operators as text") << u"milk OR station"_s << QStringList{};
        QTest::newRow("NOT as text") << u"milk NOT bread"_s << QStringList{};
        QTest::newRow("caret and braces as text") << u"^{title}"_s << QStringList{u"launch"_s};
        QTest::newRow("another user's word") << u"secret"_s << QStringList{};
        QTest::newRow("shared word, own note only") << u"milk"_s << QStringList{u"groceries"_s};
        // A query without words succeeds with an empty list, not with the failure marker.
        QTest::newRow("nothing but spaces") << u"   "_s << QStringList{};
    }

    void queriesFindTheirNotes()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(sorted(found(query)), sorted(expected));
    }

    void anotherUserFindsOnlyTheirs()
    {
        QCOMPARE(found(u"grocery"_s, kOther), QStringList{u"secret"_s});
        // Notes of no one are no one's to find.
        const auto unowned = NoteStore::searchOf(Storage::database(), std::nullopt, u"grocery"_s, 50);
        // The search must succeed and be empty; a failed one would have no value here.
        QVERIFY(unowned);
        QCOMPARE(idsOf(*unowned), QStringList{});
    }

    // Only the last place is checked, since the two title matches may come in either order. The
    // size is compared first, so last() is not reached on an empty list.
    void aTitleMatchRanksFirst()
    {
        storeAll({makeNote(u"old-title"_s, "Roadmap", "nothing else"),
                  makeNote(u"in-text"_s, "Weekly call", "we went over the roadmap again"),
                  makeNote(u"new-title"_s, "Roadmap review", "nothing else")},
                 kUser);
        const QStringList ids = found(u"roadmap"_s);
        QCOMPARE(ids.size(), 3);
        QCOMPARE(ids.last(), u"in-text"_s);
    }

    void editsAndDeletionsFollowTheResults()
    {
        auto *controller = NoteController::global();
        // Loads the user id and the working copy, from which the note to edit is taken below.
        QCoro::waitFor(controller->loadUserIdAndNotes());
        QCOMPARE(foundThroughController(u"bread"_s), QStringList{u"groceries"_s});

        // An edit takes the note out of one search and into another.
        TranscriptModel edited = *controller->noteWithId(u"groceries"_s);
        edited.title = u"Hardware store"_s;
        edited.text = u"Nails and a hammer"_s;
        // The summary lists bread too, so leaving it would keep the note among the matches for
        // "bread".
        edited.summary = std::nullopt;
        QCoro::waitFor(controller->updateNote(edited));
        QCoro::waitFor(NoteStore::instance().idle());
        QCOMPARE(foundThroughController(u"bread"_s), QStringList{});
        QCOMPARE(foundThroughController(u"hammer"_s), QStringList{u"groceries"_s});

        // A note added is found once stored; a note deleted is found no more.
        QCoro::waitFor(controller->addNote(makeNote(u"added"_s, "Hammer time", "a hammer")));
        QCoro::waitFor(NoteStore::instance().idle());
        QCOMPARE(sorted(foundThroughController(u"hammer"_s)), (QStringList{u"added"_s, u"groceries"_s}));
        QCoro::waitFor(controller->deleteNote(u"groceries"_s));
        QCoro::waitFor(NoteStore::instance().idle());
        QCOMPARE(foundThroughController(u"hammer"_s), QStringList{u"added"_s});
        QCOMPARE(found(u"nails"_s), QStringList{});
    }

    void aMissingOrDamagedIndexIsRebuilt_data()
    {
        QTest::addColumn<QStringList>("damage");
        // Whether only the check a run makes once, at its first write or search, finds it.
        QTest::addColumn<bool>("foundAtStart");
        QTest::newRow("database from before the index")
            << QStringList{u"DROP TABLE notes_search"_s, u"DROP TRIGGER notes_search_insert"_s,
                           u"DROP TRIGGER notes_search_delete"_s, u"DROP TRIGGER notes_search_update"_s}
            << false;
        QTest::newRow("index dropped") << QStringList{u"DROP TABLE notes_search"_s} << false;
        // Rows written while a trigger was missing are not in the index.
        QTest::newRow("trigger missing")
            << QStringList{u"DROP TRIGGER notes_search_insert"_s,
                           u"INSERT INTO notes(owner, note_id, json, readable, digest) SELECT owner, "
                           "'copied', replace(json, 'groceries', 'copied'), 1, NULL FROM notes "
                           "WHERE note_id = 'groceries'"_s}
            << false;
        // Only this case needs the separate check: the index can still be opened and read, it just
        // lacks its entries.
        QTest::newRow("index out of step") << QStringList{u"DELETE FROM notes_search"_s} << true;
        // FTS5 keeps its own bookkeeping in the lowest ids of this table, so the index still opens
        // but the pages holding its words are gone.
        QTest::newRow("index damaged")
            << QStringList{u"DELETE FROM notes_search_data WHERE id > 10"_s} << false;
        // Even the index's own record of its layout: it can no longer be opened as it is.
        QTest::newRow("index unreadable")
            << QStringList{u"DELETE FROM notes_search_data WHERE id > 1"_s} << false;
    }

    void aMissingOrDamagedIndexIsRebuilt()
    {
        QFETCH(QStringList, damage);
        QFETCH(bool, foundAtStart);
        for (const QString &sql : damage)
            execOrFail(sql);
        // Opened again, as at the next start.
        Storage::close();
        QSqlDatabase db = Storage::database();
        // That check is made once per run, and an earlier test in this process may have used it
        // up, so it is called by hand.
        if (foundAtStart)
            QVERIFY(NoteStore::checkSearchIndex(db));
        // The first search after opening finds the note, whatever the damage was.
        QVERIFY(found(u"tomorrow"_s).contains(u"groceries"_s));
        QCOMPARE(found(u"secret"_s), QStringList{});
        QCOMPARE(found(u"secret"_s, kOther), QStringList{u"secret"_s});
        QSqlQuery check(db);
        // With rank set to 1, FTS5 also compares the index with the content table and fails the
        // statement when they differ.
        QVERIFY(check.exec(u"INSERT INTO notes_search(notes_search, rank) VALUES('integrity-check', 1)"_s));
        QSqlQuery counts(db);
        // Unreadable rows stay out of the index, so only readable ones are counted on the notes
        // side.
        QVERIFY(counts.exec(u"SELECT (SELECT count(*) FROM notes WHERE readable = 1), "
                            "(SELECT count(*) FROM notes_search)"_s));
        QVERIFY(counts.next());
        QCOMPARE(counts.value(1).toInt(), counts.value(0).toInt());
        // And it follows writes again.
        storeAll({makeNote(u"later"_s, "Later note", "written after the repair")}, kUser);
        QCOMPARE(found(u"repair"_s), QStringList{u"later"_s});
    }

    void anUnreadableRowIsNotIndexed()
    {
        // The text contains "milk" although it is no JSON, so indexing it would add a second hit
        // below.
        execOrFail(u"INSERT INTO notes(owner, note_id, json, readable) VALUES('user-search', NULL, "
                   "'{not json milk', 0)"_s);
        QCOMPARE(found(u"milk"_s), QStringList{u"groceries"_s});
    }

    // The mark covers the whole word even when the query is just its beginning: "GROC" bolds all
    // of "Grocery". The text's own angle brackets and ampersands are escaped, so only the added
    // tags act as markup.
    void marksEscapeTextAndBoldTheWords_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marked");
        QTest::newRow("prefix, another case") << u"GROC"_s << u"Grocery list"_s << u"<b>Grocery</b> list"_s;
        QTest::newRow("accent left out") << u"cafe"_s << u"At the Café."_s << u"At the <b>Café</b>."_s;
        QTest::newRow("markup is text")
            << u"milk"_s << u"<img src=x> & milk"_s << u"&lt;img src=x&gt; &amp; <b>milk</b>"_s;
        QTest::newRow("several words") << u"a b"_s << u"a x b"_s << u"<b>a</b> x <b>b</b>"_s;
        QTest::newRow("word inside another not marked") << u"ilk"_s << u"milk"_s << u"milk"_s;
        // "it" marks "items" and "ship" marks both "ship" and "shipping".
        QTest::newRow("quoted words, last a prefix") << u"\"ship it\""_s << u"ship items, shipping"_s
                                                     << u"<b>ship</b> <b>items</b>, <b>shipping</b>"_s;
        QTest::newRow("line breaks become spaces") << u"b"_s << u"a\nb"_s << u"a <b>b</b>"_s;
    }

    void marksEscapeTextAndBoldTheWords()
    {
        QFETCH(QString, query);
        QFETCH(QString, text);
        QFETCH(QString, marked);
        QCOMPARE(SearchMarkup(query).mark(text), marked);
    }

    void anExcerptShowsTheFirstMatch()
    {
        // There are 500 characters before the match and as many after, so an excerpt of 80 has to
        // be cut at both ends.
        const QString text =
            QString(u"word "_s).repeated(100) + u"the <milk> is here "_s + QString(u"more "_s).repeated(100);
        const QString excerpt = SearchMarkup(u"milk"_s).excerpt(text, 80);
        QVERIFY2(excerpt.startsWith(u"… "_s), qPrintable(excerpt));
        QVERIFY2(excerpt.endsWith(u" …"_s), qPrintable(excerpt));
        QVERIFY2(excerpt.contains(u"the &lt;<b>milk</b>&gt; is here"_s), qPrintable(excerpt));
        // The excerpt outgrows 80 through what is added: 7 characters of bold tags, 6 for the two
        // escaped brackets and 4 for the ellipses make 97.
        QVERIFY(excerpt.size() < 120);
        // Without a match the excerpt is empty, not the beginning of the text.
        QCOMPARE(SearchMarkup(u"absent"_s).excerpt(text, 80), QString());
    }

    void theListMarksOnlyWhileSearching()
    {
        NoteListModel model;
        // Checks the model's own consistency as its signals arrive, alongside the comparisons
        // below.
        QAbstractItemModelTester tester(&model);
        model.setNotes({std::make_shared<const NoteItem>(
            makeNote(u"n"_s, "Grocery list", "Buy milk and bread", "- milk"))});
        const QModelIndex row = model.index(0);
        QCOMPARE(row.data(NoteListModel::TitleMarkupRole).toString(), QString());
        model.setMarkup(SearchMarkup(u"milk"_s));
        // During a search the title is given even when nothing in it matches, while the excerpt
        // below is empty when only the title matches.
        QCOMPARE(row.data(NoteListModel::TitleMarkupRole).toString(), u"Grocery list"_s);
        QCOMPARE(row.data(NoteListModel::ExcerptMarkupRole).toString(), u"Buy <b>milk</b> and bread"_s);
        model.setMarkup(SearchMarkup(u"list"_s));
        QCOMPARE(row.data(NoteListModel::TitleMarkupRole).toString(), u"Grocery <b>list</b>"_s);
        QCOMPARE(row.data(NoteListModel::ExcerptMarkupRole).toString(), QString());
    }

private:
    // Held by pointer so that each test can replace it; resetting it removes the folder and the
    // database in it.
    std::unique_ptr<QTemporaryDir> m_home;
};

QTEST_GUILESS_MAIN(NoteSearchTest)
#include "tst_note_search.moc"
