// The note screen, loaded from the App module into a window: the title it opens with, the pane
// it shows, typing and saving the title and the transcript, and a title saved after the summary
// pane stored a change.
// With VOXALY_SCREENSHOT_DIR set it also saves what it drew there (VOXALY_SCREENSHOT_THEME=dark
// for the dark theme).

#include <QCoroTask>
#include <QDBusConnection>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "listening_server.h"
#include "navigator.h"
#include "note_controller.h"
#include "note_detail_backend.h"
#include "note_store.h"
#include "notes_fixture.h"
#include "preferences_util.h"
#include "screen_view.h"

using namespace Qt::StringLiterals;
using voxaly::test::NotesFixture;
using namespace voxaly;

namespace {

const QString kUser = u"user-detail"_s;

TranscriptModel makeNote(const QString &id, const Json &fields)
{
    Json json = fields;
    json["_id"] = id.toStdString();
    json["createdAt"] = "2025-03-05T14:07:00.000Z";
    return TranscriptModel::fromJson(json);
}

const QString kLongSummary = [] {
    QString text = u"Weekly planning\n\n"_s;
    for (int i = 1; i <= 40; ++i)
        text += u"- Point %1: what was said about the plan, who takes it on, and by when.\n"_s.arg(i);
    return text;
}();

} // namespace

class NoteDetailTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = m_notes.setUp(kUser);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        voxaly::test::prepareScreens();
    }

    void cleanup()
    {
        m_view.reset();
        voxaly::test::NotesFixture::deleteAllNotes();
    }

    void openingTitle_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("written");
        QTest::newRow("own title, trimmed")
            << QByteArray(R"({"title":"  Plan  ","summary":"x"})") << u"Plan"_s << false;
        QTest::newRow("empty title: summary's first line")
            << QByteArray(R"({"title":" ","summary":"  Groceries \nmilk"})") << u"Groceries"_s << true;
        QTest::newRow("blank first line: Untitled")
            << QByteArray(R"({"title":"","summary":"   \nmilk"})") << u"Untitled"_s << true;
        QTest::newRow("empty summary: Untitled")
            << QByteArray(R"({"title":"","summary":""})") << u"Untitled"_s << true;
        QTest::newRow("neither") << QByteArray(R"({"title":"","text":"hello"})") << QString() << false;
    }

    void openingTitle()
    {
        QFETCH(QByteArray, note);
        QFETCH(QString, title);
        QFETCH(bool, written);
        auto *notes = NoteController::global();
        TranscriptModel model = makeNote(u"t1"_s, Json::parse(note.toStdString()));
        // The record's own title comes in as received, not as the reader would make it.
        model.title = QString::fromStdString(Json::parse(note.toStdString()).value("title", ""));
        QCoro::waitFor(notes->addNote(model));
        const QString storedBefore = NotesFixture::stored(u"t1"_s)->title;

        showNote(u"t1"_s);
        QCOMPARE(field(u"titleField"_s)->property("text").toString(), title);
        // Written into the list's record in memory only; storage keeps what it had.
        QCOMPARE(notes->noteWithId(u"t1"_s)->title, written ? title : model.title);
        QCOMPARE(NotesFixture::stored(u"t1"_s)->title, storedBefore);
    }

    void paneFollowsThePresenceOfASummary_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QString>("pane");
        QTest::newRow("summary") << QByteArray(R"({"title":"a","text":"t","summary":"- one"})")
                                 << u"NoteSummaryWidget"_s;
        QTest::newRow("empty summary")
            << QByteArray(R"({"title":"a","text":"t","summary":""})") << u"NoteSummaryWidget"_s;
        QTest::newRow("null summary")
            << QByteArray(R"({"title":"a","text":"t","summary":null})") << u"NoteTranscriptWidget"_s;
        QTest::newRow("no summary") << QByteArray(R"({"title":"a","text":"t"})") << u"NoteTranscriptWidget"_s;
    }

    void paneFollowsThePresenceOfASummary()
    {
        QFETCH(QByteArray, note);
        QFETCH(QString, pane);
        QCoro::waitFor(NoteController::global()->addNote(makeNote(u"p1"_s, Json::parse(note.toStdString()))));
        showNote(u"p1"_s);
        auto *loader = field(u"pane"_s);
        QTRY_VERIFY(loader->property("item").value<QQuickItem *>());
        QCOMPARE(loader->property("item").value<QQuickItem *>()->objectName(), pane);
        voxaly::test::screenshot(
            m_view.get(), u"note_pane_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    }

    void theTranscriptPaneShowsTheTrimmedTextOrADash_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << QByteArray(R"({"title":"a","text":"  spoken words \n"})")
                              << u"spoken words"_s;
        QTest::newRow("empty text") << QByteArray(R"({"title":"a","text":""})") << QString();
        QTest::newRow("no text") << QByteArray(R"({"title":"a"})") << u"-"_s;
    }

    void theTranscriptPaneShowsTheTrimmedTextOrADash()
    {
        QFETCH(QByteArray, note);
        QFETCH(QString, shown);
        QCoro::waitFor(NoteController::global()->addNote(makeNote(u"x1"_s, Json::parse(note.toStdString()))));
        showNote(u"x1"_s);
        QTRY_VERIFY(field(u"transcriptField"_s));
        QCOMPARE(field(u"transcriptField"_s)->property("text").toString(), shown);
    }

    void typingTheTitleShowsSaveAndSavingStoresIt()
    {
        auto *notes = NoteController::global();
        QCoro::waitFor(notes->addNote(makeNote(u"s1"_s, {{"title", "Old"}, {"text", "words"}})));
        showNote(u"s1"_s);
        auto *title = field(u"titleField"_s);
        auto *save = field(u"saveTitleButton"_s);
        QVERIFY(!save->isVisible());

        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, title->mapToScene(QPointF(20, 10)).toPoint());
        QTRY_VERIFY(title->hasActiveFocus());
        QTest::keyClick(m_view.get(), Qt::Key_End);
        voxaly::test::typeInto(m_view.get(), u" plan"_s);
        QTRY_VERIFY(save->isVisible());
        // Shown in the list at once, not stored yet.
        QCOMPARE(notes->noteWithId(u"s1"_s)->title, u"Old plan"_s);
        QCOMPARE(NotesFixture::stored(u"s1"_s)->title, u"Old"_s);
        voxaly::test::screenshot(m_view.get(), u"note_title_edited"_s);

        QSignalSpy updated(notes, &NoteController::noteUpdated);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, save->mapToScene(QPointF(10, 10)).toPoint());
        QTRY_VERIFY(!save->isVisible());
        QCOMPARE(updated.size(), 1);
        QCOMPARE(updated.first().at(0).toString(), u"Note Updated"_s);
        QTRY_VERIFY(m_notes.notifications().summaries().contains(u"Note Updated"_s));
        QCOMPARE(NotesFixture::stored(u"s1"_s)->title, u"Old plan"_s);
    }

    void aTitleLeftUnsavedIsForgottenAtTheNextLoad()
    {
        auto *notes = NoteController::global();
        QCoro::waitFor(notes->addNote(makeNote(u"u1"_s, {{"title", "Kept"}, {"text", "words"}})));
        showNote(u"u1"_s);
        auto *backend = m_view->rootObject()->findChild<NoteDetailBackend *>();
        backend->typeTitle(u"Typed"_s);
        m_view.reset();
        QCOMPARE(notes->noteWithId(u"u1"_s)->title, u"Typed"_s);
        QCoro::waitFor(notes->loadUserIdAndNotes());
        QCOMPARE(notes->noteWithId(u"u1"_s)->title, u"Kept"_s);
    }

    void savingTheTitleKeepsASummaryStoredMeanwhile()
    {
        auto *notes = NoteController::global();
        QCoro::waitFor(notes->addNote(
            makeNote(u"m1"_s, {{"title", "Before"}, {"text", "words"}, {"summary", "- [ ] milk"}})));
        showNote(u"m1"_s);
        auto *backend = m_view->rootObject()->findChild<NoteDetailBackend *>();
        QTRY_VERIFY(backend->summaryNote().has_value());
        backend->typeTitle(u"After"_s);

        // The summary pane stores its copy, with a ticked box, as its views do.
        TranscriptModel copy = *backend->summaryNote();
        copy.summary = u"- [x] milk"_s;
        QCoro::waitFor(notes->updateNote(copy));
        QCoro::waitFor(backend->saveTitleTask());

        const auto note = NotesFixture::stored(u"m1"_s);
        QCOMPARE(note->title, u"After"_s);
        QCOMPARE(note->summary, std::optional(u"- [x] milk"_s));
        QVERIFY(!backend->isTitleEdited());
    }

    void savingTheTranscriptStoresTypedText()
    {
        auto *notes = NoteController::global();
        QCoro::waitFor(notes->addNote(makeNote(u"w1"_s, {{"title", "Words"}, {"text", "first take"}})));
        showNote(u"w1"_s);
        auto *text = field(u"transcriptField"_s);
        QVERIFY(text);
        auto *save = field(u"saveTranscriptButton"_s);
        QVERIFY(!save->isVisible());
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, text->mapToScene(QPointF(5, 5)).toPoint());
        QTRY_VERIFY(text->hasActiveFocus());
        QTest::keyClick(m_view.get(), Qt::Key_End);
        voxaly::test::typeInto(m_view.get(), u", second take"_s);
        QTRY_VERIFY(save->isVisible());
        QCOMPARE(NotesFixture::stored(u"w1"_s)->text, std::optional(u"first take"_s));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, save->mapToScene(QPointF(10, 10)).toPoint());
        QTRY_VERIFY(!save->isVisible());
        QCOMPARE(NotesFixture::stored(u"w1"_s)->text, std::optional(u"first take, second take"_s));
        QCOMPARE(NotesFixture::stored(u"w1"_s)->title, u"Words"_s);
    }

    void theSummaryPaneShowsTheStoredCopy()
    {
        auto *notes = NoteController::global();
        QCoro::waitFor(notes->addNote(
            makeNote(u"c1"_s, {{"title", "Plan"},
                               {"summary", kLongSummary.toStdString()},
                               {"format", {{"_id", "f1"}, {"title", "Meeting Notes"}, {"emoji", "📝"}}}})));
        // In memory only: the pane reads the stored note.
        notes->editInMemory(u"c1"_s, [](TranscriptModel &note) { note.summary = u"not stored"_s; });
        showNote(u"c1"_s);
        QTRY_VERIFY(field(u"CommonMarkdownWidget"_s));
        QCOMPARE(field(u"CommonMarkdownWidget"_s)->property("shownText").toString(), kLongSummary.trimmed());
        QCOMPARE(field(u"formatTitle"_s)->property("text").toString(), u"Meeting Notes"_s);
        QCOMPARE(field(u"dateLine"_s)->property("text").toString(),
                 notes->noteList()->index(0).data(NoteListModel::DateTextRole).toString());
        voxaly::test::screenshot(m_view.get(), u"note_long_summary"_s);
    }

    // A long summary of every kind of block, drawn as the user sees it.
    void aMixedSummaryIsRendered()
    {
        // The picture comes over http, as a summary's pictures do: file addresses are not loaded.
        voxaly::test::ListeningServer pictures;
        QVERIFY(pictures.start(
            QImage(QStringLiteral(VOXALY_SOURCE_DIR "/assets/icons/voxaly-desktop-companion.png"))));
        const QString summary =
            u"# Weekly planning\n\nWe met on *Tuesday* and agreed on **three** things,\n"
            u"one per line, ~~not four~~.\n\n## Actions\n\n1. Draft the plan\n"
            u"   - ask Sam\n   - book the room\n2. Send it round\n\n* [x] Agenda written\n"
            u"* [ ] Minutes\n\n| Who | What |\n|---|---|\n| Sam | Room |\n| Ana | Notes |\n\n"
            u"```\nnpm run build\n```\n\n> Keep it short.\n\n---\n\n"
            u"See [the wiki](https://example.com/wiki) or `man plan`.\n\n"
            u"<b>raw html stays text</b>\n\n![chart](http://127.0.0.1:%1/voxaly-desktop-companion.png)"_s.arg(
                pictures.port());
        QCoro::waitFor(NoteController::global()->addNote(
            makeNote(u"r1"_s, {{"title", "Plan"}, {"summary", summary.toStdString()}})));
        showNote(u"r1"_s);
        QTRY_VERIFY(field(u"CommonMarkdownWidget"_s));
        auto *widget = field(u"CommonMarkdownWidget"_s);
        QCOMPARE(widget->property("shownText").toString(), summary);
        QVERIFY(!field(u"CheckboxMarkdownWidget"_s));
        // Raw HTML shows as its text.
        QTRY_VERIFY(textShown(u"<b>raw html stays text</b>"_s));
        QVERIFY(textShown(u"Keep it short."_s));
        voxaly::test::screenshot(m_view.get(), u"markdown_mixed"_s);
        // Scrolled to the table and the rest.
        // The list's height is an estimate until the rows near the end are built: scroll to the
        // end again until it holds still.
        auto *scroller = field(u"noteScroller"_s);
        const auto toEnd = [scroller] {
            scroller->setProperty("contentY", scroller->property("contentHeight").toReal() -
                                                  scroller->property("height").toReal());
        };
        // The last block, the image, is drawn in the window.
        const auto image = [this] {
            const std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
                if (item->isVisible() && item->property("imageUrl").toString().endsWith(u"companion.png"_s))
                    return item;
                for (QQuickItem *child : item->childItems())
                    if (QQuickItem *found = find(child))
                        return found;
                return nullptr;
            };
            return find(m_view->rootObject());
        };
        QTRY_VERIFY((toEnd(), onScreen(image())));
        QTRY_COMPARE(pictures.paths(), QStringList{u"/voxaly-desktop-companion.png"_s});
        voxaly::test::screenshot(m_view.get(), u"markdown_mixed_end"_s);
    }

    // Ticks are stored at once, each posts "Note Updated", and a reload of the store has them.
    void ticksAreStoredAtOnce()
    {
        auto *notes = NoteController::global();
        QCoro::waitFor(notes->addNote(
            makeNote(u"k1"_s, {{"title", "Shop"},
                               {"summary", "# Groceries\n- [x] Done\n- [ ] Later\n  * [X] Eggs\r\n"}})));
        showNote(u"k1"_s);
        QTRY_VERIFY(field(u"CheckboxMarkdownWidget"_s));
        QTRY_COMPARE(checkBoxes().size(), 3);
        QList<QQuickItem *> boxes = checkBoxes();
        QCOMPARE(boxes[0]->property("checked").toBool(), true);
        QCOMPARE(boxes[2]->property("checked").toBool(), false); // upper-case X is not a tick
        // Only the pencil of a summary that is not a checklist does something.
        QCOMPARE(field(u"editSummaryButton"_s)->isEnabled(), false);

        const qsizetype before = m_notes.notifications().calls.size();
        click(boxes[1]);
        QTRY_COMPARE(checkBoxes()[1]->property("checked").toBool(), true);
        click(boxes[2]);
        QTRY_COMPARE(checkBoxes()[2]->property("checked").toBool(), true);
        QTRY_COMPARE(NotesFixture::stored(u"k1"_s)->summary,
                     std::optional(u"# Groceries\n- [x] Done\n- [x] Later\n  * [x] Eggs"_s));
        QTRY_COMPARE(m_notes.notifications().calls.size(), before + 2);
        QCOMPARE(m_notes.notifications().calls.constLast().summary, u"Note Updated"_s);
        voxaly::test::screenshot(m_view.get(), u"checklist_ticked"_s);

        click(checkBoxes()[0]);
        QTRY_COMPARE(NotesFixture::stored(u"k1"_s)->summary,
                     std::optional(u"# Groceries\n- [ ] Done\n- [x] Later\n  * [x] Eggs"_s));
        m_view.reset();
        QCoro::waitFor(notes->loadUserIdAndNotes());
        QCOMPARE(notes->noteWithId(u"k1"_s)->summary,
                 std::optional(u"# Groceries\n- [ ] Done\n- [x] Later\n  * [x] Eggs"_s));
    }

    // A long summary builds what is in sight; scrolled to the end, its last line is on screen
    // and acts on the right line.
    void aLongSummaryShowsWhatIsInSight_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("view");
        QTest::newRow("markdown") << u"Paragraph %1 of the summary.\n\n"_s << u"CommonMarkdownWidget"_s;
        QTest::newRow("checklist") << u"- [ ] Task %1 to do\n"_s << u"CheckboxMarkdownWidget"_s;
    }

    void aLongSummaryShowsWhatIsInSight()
    {
        QFETCH(QString, line);
        QFETCH(QString, view);
        constexpr int kLines = 3000;
        QString summary;
        for (int i = 1; i <= kLines; ++i)
            summary += line.arg(i);
        QCoro::waitFor(NoteController::global()->addNote(
            makeNote(u"long"_s, {{"title", "Long"}, {"summary", summary.toStdString()}})));
        showNote(u"long"_s);
        QTRY_VERIFY(field(view));
        const QString first = line.arg(1).remove(u"- [ ] "_s).trimmed();
        const QString last = line.arg(kLines).remove(u"- [ ] "_s).trimmed();
        QTRY_VERIFY(onScreen(first));
        QVERIFY(!shownItem(last));
        QVERIFY(shownCount(u" of the summary."_s) + shownCount(u" to do"_s) < kLines / 10);

        // Dragged to the end: the scroller stops where the content ends.
        auto *scroller = field(u"noteScroller"_s);
        for (int i = 0; i < 3; ++i) {
            scroller->setProperty("contentY", scroller->property("contentHeight").toReal() -
                                                  scroller->property("height").toReal());
            QSignalSpy drawn(m_view.get(), &QQuickWindow::frameSwapped);
            m_view->update();
            QVERIFY(drawn.wait());
        }
        QTRY_VERIFY(onScreen(last));
        QVERIFY(!shownItem(first));
        voxaly::test::screenshot(m_view.get(),
                                 u"long_summary_end_"_s + QString::fromLatin1(QTest::currentDataTag()));
        if (view != u"CheckboxMarkdownWidget"_s)
            return;
        const QList<QQuickItem *> boxes = checkBoxes();
        QVERIFY(!boxes.isEmpty());
        click(boxes.constLast());
        QTRY_VERIFY(NotesFixture::stored(u"long"_s)->summary->endsWith(u"- [x] Task %1 to do"_s.arg(kLines)));
        QVERIFY(NotesFixture::stored(u"long"_s)->summary->startsWith(u"- [ ] Task 1 to do\n"_s));
    }

    void editOpensTheEditorTheSummaryNeeds_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("screen");
        QTest::newRow("table") << u"| a | b |\n|---|---|\n| 1 | 2 |"_s << u"DynamicHtmlTable"_s;
        QTest::newRow("text") << u"# Notes\n\n- one"_s << u"CommonTextEditor"_s;
        QTest::newRow("table with a paragraph after it")
            << u"| a | b |\n|---|---|\n| 1 | 2 |\nEnd"_s << u"CommonTextEditor"_s;
    }

    void editOpensTheEditorTheSummaryNeeds()
    {
        QFETCH(QString, summary);
        QFETCH(QString, screen);
        QCoro::waitFor(NoteController::global()->addNote(
            makeNote(u"e1"_s, {{"title", "T"}, {"summary", summary.toStdString()}})));
        auto &navigator = Navigator::instance();
        navigator.reset();
        navigator.setFirstPage(u"MainHomeScreen"_s);
        QVERIFY(navigator.push(u"NoteDetailScreen"_s, {{u"noteId"_s, u"e1"_s}}));
        showNote(u"e1"_s);
        QTRY_VERIFY(field(u"editSummaryButton"_s) && field(u"CommonMarkdownWidget"_s));
        click(field(u"editSummaryButton"_s));
        QTRY_COMPARE(navigator.top()->screen, screen);
        QCOMPARE(navigator.top()->args.value(u"noteId"_s).toString(), u"e1"_s);
        QCOMPARE(navigator.top()->args.value(u"summary"_s).toString(), summary);

        // What the editor stored shows once it closes.
        NoteController::global()->storeSummary(u"e1"_s, u"Rewritten"_s);
        navigator.back();
        QTRY_COMPARE(field(u"CommonMarkdownWidget"_s)->property("shownText").toString(), u"Rewritten"_s);
        navigator.reset();
    }

private:
    QList<QQuickItem *> checkBoxes() const
    {
        QList<QQuickItem *> boxes;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == u"checklistBox"_s)
                boxes.append(item);
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(m_view->rootObject());
        std::sort(boxes.begin(), boxes.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        return boxes;
    }

    bool textShown(const QString &text) const
    {
        const std::function<bool(QQuickItem *)> shows = [&](QQuickItem *item) {
            if (item->isVisible() && item->property("text").toString().contains(text.toHtmlEscaped()))
                return true;
            const auto children = item->childItems();
            return std::any_of(children.begin(), children.end(), shows);
        };
        return shows(m_view->rootObject());
    }

    // The visible item drawn with @p text, if it is built.
    QQuickItem *shownItem(const QString &text) const
    {
        const std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
            if (item->isVisible() && item->property("text").toString().contains(text.toHtmlEscaped()))
                return item;
            for (QQuickItem *child : item->childItems())
                if (QQuickItem *found = find(child))
                    return found;
            return nullptr;
        };
        return find(m_view->rootObject());
    }

    int shownCount(const QString &text) const
    {
        int count = 0;
        const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            if (item->isVisible() && item->property("text").toString().contains(text))
                ++count;
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(m_view->rootObject());
        return count;
    }

    // Whether @p text is drawn inside the note screen's scroller.
    bool onScreen(const QString &text) const { return onScreen(shownItem(text)); }

    bool onScreen(QQuickItem *item) const
    {
        QQuickItem *scroller = field(u"noteScroller"_s);
        if (!item || !scroller)
            return false;
        const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QRectF window = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
        return window.contains(shown);
    }

    void click(QQuickItem *item) { QVERIFY(voxaly::test::clickWhereDrawn(m_view.get(), item)); }

    void showNote(const QString &id)
    {
        m_view = voxaly::test::showScreen(u"Notes/NoteDetailScreen.qml"_s);
        QVERIFY(m_view);
        m_view->rootObject()->setProperty("args", QVariantMap{{u"noteId"_s, id}});
    }

    QQuickItem *field(const QString &objectName) const
    {
        return m_view->rootObject()->findChild<QQuickItem *>(objectName);
    }

    voxaly::test::NotesFixture m_notes;
    std::unique_ptr<QQuickView> m_view;
};

QTEST_MAIN(NoteDetailTest)
#include "tst_note_detail.moc"
