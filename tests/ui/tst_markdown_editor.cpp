// The Markdown editor screen, loaded from the App module into a window: the text it opens
// with, saving and leaving, the toolbar clicked as a user clicks it (markers, groups, links and
// the URL sheet, reset), undo across toolbar edits, and the preview.
// With VOXALY_SCREENSHOT_DIR set it also saves what it drew there (VOXALY_SCREENSHOT_THEME=dark
// for the dark theme).

#include <QAccessible>
#include <QCoroTask>
#include <QDBusConnection>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app_translation.h"
#include "navigator.h"
#include "note_controller.h"
#include "note_store.h"
#include "notes_fixture.h"
#include "preferences_util.h"
#include "screen_view.h"

using namespace Qt::StringLiterals;
using voxaly::test::accessibleName;
using voxaly::test::findShown;
using voxaly::test::NotesFixture;
using namespace voxaly;

namespace {

const QString kUser = u"user-editor"_s;
const QString kNoteId = u"e1"_s;

QString translated(const QString &key)
{
    return AppTranslation::instance().tr(key);
}

} // namespace

class MarkdownEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = m_notes.setUp(kUser);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        voxaly::test::prepareScreens();
        QCoro::waitFor(AppTranslation::instance().loadJson());
        QVERIFY(translated(u"make_text_bold"_s) != u"make_text_bold"_s);
        QAccessible::setActive(true);
    }

    void init()
    {
        Json json = {{"_id", kNoteId.toStdString()},
                     {"title", "Stored title"},
                     {"summary", "stored summary"},
                     {"createdAt", "2025-03-05T14:07:00.000Z"}};
        QCoro::waitFor(NoteController::global()->addNote(TranscriptModel::fromJson(json)));
        Navigator::instance().replaceAll(u"NoteDetailScreen"_s, {{u"noteId"_s, kNoteId}});
    }

    void cleanup()
    {
        m_view.reset();
        voxaly::test::NotesFixture::deleteAllNotes();
    }

    void opensWithTheSummaryElseTheTitleAndSavesItTrimmed_data()
    {
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("saved");
        QTest::newRow("summary, not trimmed on opening")
            << QVariantMap{{u"summary"_s, u"  text  "_s}, {u"title"_s, u"Plan"_s}} << u"  text  "_s
            << u"text"_s;
        QTest::newRow("blank summary: the title")
            << QVariantMap{{u"summary"_s, u" \n "_s}, {u"title"_s, u"Plan"_s}} << u"Plan"_s << u"Plan"_s;
        QTest::newRow("no summary: the title")
            << QVariantMap{{u"title"_s, u"Plan"_s}} << u"Plan"_s << u"Plan"_s;
        QTest::newRow("neither: empty") << QVariantMap{} << QString() << QString();
    }

    void opensWithTheSummaryElseTheTitleAndSavesItTrimmed()
    {
        QFETCH(QVariantMap, args);
        QFETCH(QString, opened);
        QFETCH(QString, saved);
        open(args);
        QCOMPARE(editorText(), opened);
        QTRY_VERIFY(editor()->hasActiveFocus());
        QVERIFY(findShown(root(), translated(u"enter_text_here"_s)));

        const int depth = Navigator::instance().depth();
        const qsizetype posted = m_notes.notifications().summaries().size();
        click(translated(u"save"_s));
        QCOMPARE(Navigator::instance().depth(), depth - 1);
        QTRY_COMPARE(NotesFixture::stored(kNoteId)->summary, std::optional(saved));
        QCOMPARE(NotesFixture::stored(kNoteId)->title, u"Stored title"_s);
        QTRY_COMPARE(m_notes.notifications().summaries().size(), posted + 1);
        QCOMPARE(m_notes.notifications().summaries().last(), u"Note Updated"_s);
    }

    void backLeavesTheNoteAsItWas()
    {
        open({{u"summary"_s, u"draft"_s}});
        QTest::keyClick(m_view.get(), Qt::Key_End);
        voxaly::test::typeInto(m_view.get(), u" more"_s);
        QCOMPARE(editorText(), u"draft more"_s);
        const int depth = Navigator::instance().depth();
        click(u"Back"_s);
        QCOMPARE(Navigator::instance().depth(), depth - 1);
        QCOMPARE(NotesFixture::stored(kNoteId)->summary, std::optional(u"stored summary"_s));
    }

    void toolbarItemsMarkTheSelection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("newStart");
        QTest::addColumn<int>("newEnd");
        const QString bold = translated(u"make_text_bold"_s);
        QTest::newRow("bold at the caret")
            << u"Hello "_s << 6 << 6 << QStringList{bold} << u"Hello ****"_s << 8 << 8;
        QTest::newRow("bold on a word")
            << u"a word"_s << 2 << 6 << QStringList{bold} << u"a **word**"_s << 2 << 10;
        QTest::newRow("bold twice takes it off")
            << u"a word"_s << 2 << 6 << QStringList{bold, bold} << u"a word"_s << 2 << 6;
        QTest::newRow("right-to-left selection")
            << u"a word"_s << 6 << 2 << QStringList{translated(u"make_text_italic"_s)} << u"a _word_"_s << 2
            << 8;
        QTest::newRow("list on two lines")
            << u"one\ntwo"_s << 0 << 7 << QStringList{translated(u"unordered_list"_s)} << u"* one\n* two"_s
            << 0 << 11;
        QTest::newRow("H1 on a heading takes it off")
            << u"# Title"_s << 0 << 7
            << QStringList{translated(u"insert_heading"_s), translated(u"insert_heading_1"_s)} << u"Title"_s
            << 0 << 5;
        QTest::newRow("H3 at a caret")
            << u"Title"_s << 0 << 0
            << QStringList{translated(u"insert_heading"_s), translated(u"insert_heading_3"_s)}
            << u"### Title"_s << 4 << 4;
        QTest::newRow("ticked box, blank line left alone")
            << u"milk\n\neggs"_s << 0 << 10 << QStringList{u"Task list"_s, translated(u"checked_checkbox"_s)}
            << u"- [x] milk\n\n- [x] eggs"_s << 0 << 22;
        QTest::newRow("empty box at a caret")
            << u"milk"_s << 0 << 0 << QStringList{u"Task list"_s, translated(u"unchecked_checkbox"_s)}
            << u"- [ ] milk"_s << 6 << 6;
        QTest::newRow("quote") << u"said"_s << 0 << 4 << QStringList{translated(u"blockquote"_s)}
                               << u"> said"_s << 0 << 6;
        QTest::newRow("horizontal line mid-line")
            << u"abcd"_s << 2 << 2 << QStringList{translated(u"add_line"_s)} << u"ab\n___\ncd"_s << 7 << 7;
        QTest::newRow("strikethrough")
            << u"no"_s << 0 << 2 << QStringList{translated(u"strikethrough"_s)} << u"~~no~~"_s << 0 << 6;
        QTest::newRow("code") << u"f()"_s << 0 << 3 << QStringList{translated(u"code_syntax_font"_s)}
                              << u"`f()`"_s << 0 << 5;
        QTest::newRow("select the caret's line")
            << u"one\ntwo words\nthree"_s << 6 << 6 << QStringList{translated(u"select_single_line"_s)}
            << u"one\ntwo words\nthree"_s << 4 << 13;
        QTest::newRow("clear") << u"all of it"_s << 3 << 3 << QStringList{translated(u"clear_text_field"_s)}
                               << QString() << 0 << 0;
        QTest::newRow("link around a selection")
            << u"see example.com"_s << 4 << 15 << QStringList{translated(u"add_hyperlink"_s)}
            << u"see ["_s + translated(u"enter_link_description"_s) + u"](example.com)"_s << 4
            << int(u"see [](example.com)"_s.size() + translated(u"enter_link_description"_s).size());
    }

    void toolbarItemsMarkTheSelection()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QStringList, clicks);
        QFETCH(QString, expected);
        QFETCH(int, newStart);
        QFETCH(int, newEnd);
        open({{u"summary"_s, text}});
        select(anchor, position);
        for (const QString &name : clicks)
            click(name);
        QCOMPARE(editorText(), expected);
        QCOMPARE(editor()->property("selectionStart").toInt(), newStart);
        QCOMPARE(editor()->property("selectionEnd").toInt(), newEnd);
        QVERIFY(editor()->hasActiveFocus());
        QVERIFY(!urlSheetOpen());
    }

    void aGroupStripStaysOpenUntilItsCloseButton_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("marked");
        QTest::newRow("heading") << translated(u"insert_heading"_s) << translated(u"insert_heading_2"_s)
                                 << u"headingStrip"_s << u"headingClose"_s << u"## Shopping\nmilk"_s;
        QTest::newRow("task list") << u"Task list"_s << translated(u"unchecked_checkbox"_s) << u"taskStrip"_s
                                   << u"taskClose"_s << u"- [ ] Shopping\nmilk"_s;
    }

    void aGroupStripStaysOpenUntilItsCloseButton()
    {
        QFETCH(QString, group);
        QFETCH(QString, item);
        QFETCH(QString, strip);
        QFETCH(QString, close);
        QFETCH(QString, marked);
        open({{u"summary"_s, u"Shopping\nmilk"_s}});
        select(0, 0);
        QVERIFY(!byName(strip)->isVisible());
        QVERIFY(!findShown(root(), item));
        click(group);
        QVERIFY(byName(strip)->isVisible());
        click(item);
        QVERIFY(byName(strip)->isVisible());
        QCOMPARE(editorText(), marked);
        if (strip == u"headingStrip"_s)
            voxaly::test::screenshot(m_view.get(), u"editor_heading_strip"_s, 400);
        click(item);
        QVERIFY(byName(strip)->isVisible());
        QCOMPARE(accessibleName(byName(close)), u"Close"_s);
        clickItem(byName(close));
        QVERIFY(!byName(strip)->isVisible());
        QVERIFY(!findShown(root(), item));
    }

    void theUrlSheetInsertsALinkAtTheCaret_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const QString link = translated(u"enter_link_description"_s);
        const QString image = translated(u"enter_image_description"_s);
        QTest::newRow("empty: notice, nothing inserted")
            << translated(u"add_hyperlink"_s) << QString() << u"go "_s;
        QTest::newRow("no scheme gets http") << translated(u"add_hyperlink"_s) << u"example.com"_s
                                             << u"go ["_s + link + u"](http://example.com)"_s;
        QTest::newRow("scheme kept") << translated(u"add_image"_s) << u"https://a.io/p.png"_s
                                     << u"go !["_s + image + u"](https://a.io/p.png)"_s;
    }

    void theUrlSheetInsertsALinkAtTheCaret()
    {
        QFETCH(QString, item);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        open({{u"summary"_s, u"go "_s}});
        select(3, 3);
        click(item);
        QTRY_VERIFY(urlSheetOpen());
        auto *field = byName(u"urlField"_s);
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(findShown(root(), u"Please provide a URL here."_s));
        voxaly::test::typeInto(m_view.get(), typed);
        if (typed.startsWith(u"https"_s))
            voxaly::test::screenshot(m_view.get(), u"editor_url_sheet"_s, 400);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QVERIFY(!urlSheetOpen());
        QCOMPARE(editorText(), expected);
        auto *notice = byName(u"urlNotice"_s);
        if (typed.isEmpty()) {
            QVERIFY(notice->isVisible());
            QCOMPARE(notice->property("text").toString(), u"Please input url"_s);
            QTRY_VERIFY(!notice->isVisible());
        } else {
            QVERIFY(!notice->isVisible());
            QCOMPARE(editor()->property("cursorPosition").toInt(), expected.size());
        }
    }

    void closingTheUrlSheetInsertsNothing()
    {
        open({{u"summary"_s, u"go "_s}});
        click(translated(u"add_hyperlink"_s));
        QTRY_VERIFY(byName(u"urlField"_s)->hasActiveFocus());
        voxaly::test::typeInto(m_view.get(), u"a.io"_s);
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QVERIFY(!urlSheetOpen());
        QTRY_VERIFY(editor()->hasActiveFocus());
        QCOMPARE(editorText(), u"go "_s);
        // A click beside the panel closes it too.
        click(translated(u"add_hyperlink"_s));
        QTRY_VERIFY(byName(u"urlField"_s)->hasActiveFocus());
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(200, 120));
        QVERIFY(!urlSheetOpen());
        QCOMPARE(editorText(), u"go "_s);
    }

    void previewShowsTheTextAndAClickReturnsToEditing()
    {
        const QString text = u"# Plan\n\n- **milk**\n- eggs\n"_s;
        open({{u"summary"_s, text}});
        auto *toolbar = byName(u"markdownToolbar"_s);
        click(translated(u"show_hide_markdown_preview"_s));
        auto *preview = byName(u"preview"_s);
        QVERIFY(preview->isVisible());
        QVERIFY(!toolbar->isVisible());
        QVERIFY(!editor()->isVisible());
        auto *rendered = byName(u"CommonMarkdownWidget"_s);
        QVERIFY(rendered->isVisible());
        QCOMPARE(rendered->property("note").toMap().value(u"summary"_s).toString(), text);
        QTRY_VERIFY(rendered->height() > 0);
        voxaly::test::screenshot(m_view.get(), u"editor_preview"_s, 400);

        // Below the rendered text as well as on it.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(200, 500));
        QTRY_VERIFY(toolbar->isVisible());
        QVERIFY(!preview->isVisible());
        QCOMPARE(editorText(), text);
        QTRY_VERIFY(editor()->hasActiveFocus());
        click(translated(u"show_hide_markdown_preview"_s));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, rendered->mapToScene(QPointF(10, 10)).toPoint());
        QTRY_VERIFY(toolbar->isVisible());
        QCOMPARE(editorText(), text);
    }

    void savingFromThePreviewStoresTheText()
    {
        open({{u"summary"_s, u" kept \n"_s}});
        click(translated(u"show_hide_markdown_preview"_s));
        click(translated(u"save"_s));
        QTRY_COMPARE(NotesFixture::stored(kNoteId)->summary, std::optional(u"kept"_s));
    }

    void resetRestoresTheOpeningTextAndCanBeUndone()
    {
        open({{u"summary"_s, u"first"_s}});
        QTest::keyClick(m_view.get(), Qt::Key_End);
        voxaly::test::typeInto(m_view.get(), u" edit"_s);
        select(0, 5);
        click(translated(u"make_text_bold"_s));
        QCOMPARE(editorText(), u"**first** edit"_s);
        click(translated(u"reset_text_field"_s));
        QCOMPARE(editorText(), u"first"_s);
        QTest::keyClick(m_view.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editorText(), u"**first** edit"_s);
    }

    void undoAndRedoCoverToolbarEdits()
    {
        open({{u"summary"_s, u"a word"_s}});
        select(2, 6);
        click(translated(u"make_text_bold"_s));
        click(translated(u"unordered_list"_s));
        QCOMPARE(editorText(), u"a * **word**"_s);
        QTest::keyClick(m_view.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editorText(), u"a **word**"_s);
        QTest::keyClick(m_view.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editorText(), u"a word"_s);
        QTest::keyClick(m_view.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editorText(), u"a **word**"_s);
        QTest::keyClick(m_view.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(editorText(), u"a * **word**"_s);
        // Clearing is undone in one step as well.
        click(translated(u"clear_text_field"_s));
        QCOMPARE(editorText(), QString());
        QTest::keyClick(m_view.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editorText(), u"a * **word**"_s);
    }

private:
    void open(QVariantMap args)
    {
        args.insert(u"noteId"_s, kNoteId);
        QVERIFY(Navigator::instance().push(u"CommonTextEditor"_s, args));
        m_view = voxaly::test::showScreen(u"Notes/CommonTextEditor.qml"_s, true);
        QVERIFY(m_view);
        m_view->rootObject()->setProperty("args", args);
    }

    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *editor() const { return byName(u"editor"_s); }
    QString editorText() const { return editor()->property("text").toString(); }
    bool urlSheetOpen() const { return byName(u"urlSheet"_s)->property("opened").toBool(); }

    QQuickItem *byName(const QString &objectName) const
    {
        auto *item = root()->findChild<QQuickItem *>(objectName);
        if (!item)
            qWarning().noquote() << "no item" << objectName;
        return item;
    }

    void select(int anchor, int position)
    {
        QMetaObject::invokeMethod(editor(), "select", Q_ARG(int, anchor), Q_ARG(int, position));
    }

    void click(const QString &name)
    {
        QQuickItem *item = findShown(root(), name);
        QVERIFY2(item, qPrintable(u"nothing shown named "_s + name));
        clickItem(item);
    }

    // Scrolls the toolbar the way a user would when the item lies outside the window.
    void clickItem(QQuickItem *item)
    {
        QVERIFY(item);
        auto *scroller = byName(u"toolbarScroller"_s);
        QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        if (scroller && scroller->isAncestorOf(item) && (centre.x() < 0 || centre.x() > m_view->width())) {
            const qreal inContent = item->mapToItem(scroller->property("contentItem").value<QQuickItem *>(),
                                                    QPointF(item->width() / 2, 0))
                                        .x();
            const qreal most = scroller->property("contentWidth").toReal() - scroller->width();
            scroller->setProperty("contentX", std::clamp(inContent - scroller->width() / 2, 0.0, most));
            centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        }
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // QTest types into widgets only; a Quick window gets one key at a time.
    voxaly::test::NotesFixture m_notes;
    std::unique_ptr<QQuickView> m_view;
};

QTEST_MAIN(MarkdownEditorTest)
#include "tst_markdown_editor.moc"
