// The table editor screen, loaded from the App module into a window: the grid it opens with,
// each of its six dialogs used as a user would (click, type, confirm, cancel, click outside),
// the screen shown for a summary without table rows, saving into the stored note and leaving
// without saving.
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

#include "app_translation.h"
#include "controller_registry.h"
#include "navigator.h"
#include "note_controller.h"
#include "note_store.h"
#include "notes_fixture.h"
#include "preferences_util.h"
#include "screen_view.h"
#include "table_controller.h"

using namespace Qt::StringLiterals;
using voxaly::test::NotesFixture;
using namespace voxaly;
using Rows = QList<QStringList>;

namespace {

const QString kUser = u"user-table"_s;
const QString kNoteId = u"n1"_s;
const QString kFruit = u"| Name | Qty |\n|---|---|\n| Apple | 3 |\n| Pear | 5 |"_s;
const Rows kFruitRows{{u"Name"_s, u"Qty"_s}, {u"Apple"_s, u"3"_s}, {u"Pear"_s, u"5"_s}};

} // namespace

class TableEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = m_notes.setUp(kUser);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        voxaly::test::prepareScreens();
        QCoro::waitFor(AppTranslation::instance().loadJson());
    }

    void cleanup()
    {
        m_view.reset();
        ControllerRegistry::instance().remove<TableController>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Navigator::instance().reset();
        voxaly::test::NotesFixture::deleteAllNotes();
    }

    void opensWithTheSummarysTable()
    {
        open(kFruit);
        QCOMPARE(table()->table(), kFruitRows);
        QCOMPARE(cellText(0, 0), u"Name"_s);
        QCOMPARE(cellText(2, 1), u"5"_s);
        // Bold header, regular body, equal column widths.
        QCOMPARE(cellField(0, 0)->property("font").value<QFont>().weight(), QFont::Bold);
        QCOMPARE(cellField(1, 0)->property("font").value<QFont>().weight(), QFont::Normal);
        QCOMPARE(item(u"cell_1_0"_s)->width(), item(u"cell_1_1"_s)->width());
        QVERIFY(!item(u"noTableView"_s));
        voxaly::test::screenshot(m_view.get(), u"table_editor"_s);
    }

    void aTallTableScrolls()
    {
        QString summary = u"| Item | Note |\n|---|---|"_s;
        for (int i = 1; i <= 30; ++i)
            summary += u"\n| item %1 | a longer note that wraps onto a second line in its cell |"_s.arg(i);
        open(summary);
        auto *scroller = item(u"tableScroller"_s);
        QVERIFY(scroller->property("contentHeight").toReal() > scroller->height());
        QVERIFY(scroller->property("interactive").toBool());
        voxaly::test::screenshot(m_view.get(), u"table_editor_tall"_s);
    }

    void addingARow_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("newRow");
        QTest::newRow("empty: appended") << QString() << 3;
        QTest::newRow("1: below the header") << u"1"_s << 1;
        QTest::newRow("0: below the header") << u"0"_s << 1;
        QTest::newRow("2: in the middle") << u"2"_s << 2;
        QTest::newRow("not a number: appended") << u"x"_s << 3;
    }

    void addingARow()
    {
        QFETCH(QString, typed);
        QFETCH(int, newRow);
        open(kFruit);
        openDialog(u"addRowButton"_s, u"addRowDialog"_s, u"addRowField"_s);
        voxaly::test::typeInto(m_view.get(), typed);
        if (typed == u"1"_s)
            voxaly::test::screenshot(m_view.get(), u"table_add_row_dialog"_s);
        click(u"tableDialogConfirm"_s);
        QTRY_VERIFY(!isOpen(u"addRowDialog"_s));
        Rows expected = kFruitRows;
        expected.insert(newRow, {QString(), QString()});
        QCOMPARE(table()->table(), expected);
        QTRY_COMPARE(cellText(newRow, 0), QString());
        QVERIFY(!Navigator::instance().isDialogOpen());
    }

    void addingAColumn_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("newColumn");
        QTest::newRow("empty: last") << QString() << 2;
        QTest::newRow("0: first") << u"0"_s << 0;
        QTest::newRow("negative: last") << u"-3"_s << 2;
    }

    void addingAColumn()
    {
        QFETCH(QString, typed);
        QFETCH(int, newColumn);
        open(kFruit);
        openDialog(u"addColumnButton"_s, u"addColumnDialog"_s, u"addColumnField"_s);
        voxaly::test::typeInto(m_view.get(), typed);
        if (typed == u"0"_s)
            voxaly::test::screenshot(m_view.get(), u"table_add_column_dialog"_s);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QTRY_VERIFY(!isOpen(u"addColumnDialog"_s));
        Rows expected = kFruitRows;
        for (QStringList &row : expected)
            row.insert(newColumn, QString());
        QCOMPARE(table()->table(), expected);
        QTRY_VERIFY(item(u"cell_2_2"_s));
        QCOMPARE(item(u"cell_0_0"_s)->width(), item(u"cell_0_2"_s)->width());
    }

    void cancellingOrClickingOutsideChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("outside");
        QTest::newRow("add row, cancel")
            << u"addRowButton"_s << u"addRowDialog"_s << u"addRowField"_s << false;
        QTest::newRow("add column, outside")
            << u"addColumnButton"_s << u"addColumnDialog"_s << u"addColumnField"_s << true;
        QTest::newRow("edit cell, cancel")
            << u"cell_1_0"_s << u"editCellDialog"_s << u"editCellField"_s << false;
        QTest::newRow("edit header, outside")
            << u"cell_0_1"_s << u"editHeaderDialog"_s << u"editHeaderField"_s << true;
        QTest::newRow("delete row, outside")
            << u"deleteRowButton"_s << u"deleteRowDialog"_s << QString() << true;
    }

    void cancellingOrClickingOutsideChangesNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        QFETCH(QString, field);
        QFETCH(bool, outside);
        open(kFruit);
        openDialog(button, dialog, field);
        QVERIFY(Navigator::instance().isDialogOpen());
        if (!field.isEmpty())
            voxaly::test::typeInto(m_view.get(), u"1"_s);
        if (outside)
            QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(5, m_view->height() - 5));
        else
            click(u"tableDialogCancel"_s);
        QTRY_VERIFY(!isOpen(dialog));
        QCOMPARE(table()->table(), kFruitRows);
        QVERIFY(!Navigator::instance().isDialogOpen());
    }

    void deletingARow()
    {
        open(kFruit);
        openDialog(u"deleteRowButton"_s, u"deleteRowDialog"_s);
        QCOMPARE(entryText(0), u"Row 2: Apple"_s);
        QCOMPARE(entryText(1), u"Row 3: Pear"_s);
        QVERIFY(!item(u"entry_2"_s));
        voxaly::test::screenshot(m_view.get(), u"table_delete_row_dialog"_s);
        click(u"entry_1"_s);
        QTRY_VERIFY(!isOpen(u"deleteRowDialog"_s));
        QCOMPARE(table()->table(), Rows(kFruitRows.mid(0, 2)));
        QVERIFY(!Navigator::instance().isDialogOpen());
    }

    void aHeaderOnlyTableListsNoRowToDelete()
    {
        open(u"| Only | Header |"_s);
        openDialog(u"deleteRowButton"_s, u"deleteRowDialog"_s);
        QVERIFY(!item(u"entry_0"_s));
        voxaly::test::screenshot(m_view.get(), u"table_delete_row_dialog_empty"_s);
    }

    void deletingAColumn()
    {
        open(kFruit);
        openDialog(u"deleteColumnButton"_s, u"deleteColumnDialog"_s);
        QCOMPARE(entryText(0), u"Column 1: Name"_s);
        QCOMPARE(entryText(1), u"Column 2: Qty"_s);
        voxaly::test::screenshot(m_view.get(), u"table_delete_column_dialog"_s);
        click(u"entry_0"_s);
        QTRY_VERIFY(!isOpen(u"deleteColumnDialog"_s));
        QCOMPARE(table()->table(), (Rows{{u"Qty"_s}, {u"3"_s}, {u"5"_s}}));

        // The only column stays; the dialog still closes.
        openDialog(u"deleteColumnButton"_s, u"deleteColumnDialog"_s);
        QCOMPARE(entryText(0), u"Column 1: Qty"_s);
        click(u"entry_0"_s);
        QTRY_VERIFY(!isOpen(u"deleteColumnDialog"_s));
        QCOMPARE(table()->table(), (Rows{{u"Qty"_s}, {u"3"_s}, {u"5"_s}}));
        QVERIFY(!Navigator::instance().isDialogOpen());
    }

    void editingACell()
    {
        open(kFruit);
        openDialog(u"cell_1_0"_s, u"editCellDialog"_s, u"editCellField"_s);
        QCOMPARE(item(u"editCellField"_s)->property("text").toString(), u"Apple"_s);
        voxaly::test::screenshot(m_view.get(), u"table_edit_cell_dialog"_s);
        // Saved without typing: the cell stays as it was.
        click(u"tableDialogConfirm"_s);
        QTRY_VERIFY(!isOpen(u"editCellDialog"_s));
        QCOMPARE(table()->table(), kFruitRows);

        openDialog(u"cell_1_0"_s, u"editCellDialog"_s, u"editCellField"_s);
        voxaly::test::typeInto(m_view.get(), u" pie"_s);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        voxaly::test::typeInto(m_view.get(), u"x|y"_s);
        click(u"tableDialogConfirm"_s);
        QTRY_VERIFY(!isOpen(u"editCellDialog"_s));
        QCOMPARE(table()->table().at(1).at(0), u"Apple pie\nx|y"_s);
        QTRY_COMPARE(cellText(1, 0), u"Apple pie\nx|y"_s);
        voxaly::test::screenshot(m_view.get(), u"table_editor_edited"_s);
    }

    void editingAHeader()
    {
        open(kFruit);
        openDialog(u"cell_0_1"_s, u"editHeaderDialog"_s, u"editHeaderField"_s);
        auto *field = item(u"editHeaderField"_s);
        QCOMPARE(field->property("text").toString(), u"Qty"_s);
        QCOMPARE(field->property("hintText").toString(), u"Header name"_s);
        voxaly::test::typeInto(m_view.get(), u"!"_s);
        voxaly::test::screenshot(m_view.get(), u"table_edit_header_dialog"_s);
        click(u"tableDialogConfirm"_s);
        QTRY_VERIFY(!isOpen(u"editHeaderDialog"_s));
        QCOMPARE(table()->table().at(0), (QStringList{u"Name"_s, u"Qty!"_s}));
        QTRY_COMPARE(cellText(0, 1), u"Qty!"_s);
    }

    void savingStoresTheWrittenTable()
    {
        open(kFruit);
        openDialog(u"cell_2_0"_s, u"editCellDialog"_s, u"editCellField"_s);
        voxaly::test::typeInto(m_view.get(), u" | ---"_s);
        click(u"tableDialogConfirm"_s);
        QTRY_VERIFY(!isOpen(u"editCellDialog"_s));

        QSignalSpy updated(NoteController::global(), &NoteController::noteUpdated);
        const qsizetype posted = m_notes.notifications().summaries().count(u"Note Updated"_s);
        click(u"saveTableButton"_s);
        QTRY_COMPARE(updated.size(), 1);
        const QString expected = u"| Name                | Qty |\n"
                                 "| ------------------- | --- |\n"
                                 "| Apple               | 3   |\n"
                                 "| Pear &#124; --&#45; | 5   |"_s;
        QCOMPARE(NotesFixture::stored(kNoteId)->summary, std::optional(expected));
        QTRY_COMPARE(m_notes.notifications().summaries().count(u"Note Updated"_s), posted + 1);
        QCOMPARE(NotesFixture::stored(kNoteId)->title, u"Fruit"_s);
    }

    void leavingWithoutSavingKeepsTheNote()
    {
        open(kFruit);
        openDialog(u"addRowButton"_s, u"addRowDialog"_s, u"addRowField"_s);
        click(u"tableDialogConfirm"_s);
        QTRY_VERIFY(!isOpen(u"addRowDialog"_s));
        QCOMPARE(table()->rowCount(), 4);
        QSignalSpy updated(NoteController::global(), &NoteController::noteUpdated);
        auto *back = findBackButton(m_view->contentItem());
        QVERIFY(back);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {},
                          back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
        QTest::qWait(200);
        QVERIFY(updated.isEmpty());
        QCOMPARE(NotesFixture::stored(kNoteId)->summary, std::optional(kFruit));
    }

    void saveIsOffForASummaryWithoutRows_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("saved");
        QTest::newRow("rows without leading pipes") << u"Name | Qty\n--- | ---\nApple | 3"_s
                                                    << u"| Name  | Qty |\n| ----- | --- |\n| Apple | 3   |"_s;
        QTest::newRow("entities kept")
            << u"| Name | Note |\n|---|---|\n| Apple | it&#39;s &amp; more |"_s
            << u"| Name  | Note                |\n| ----- | ------------------- |\n"
               "| Apple | it&#39;s &amp; more |"_s;
        QTest::newRow("lone pipes: nothing to save") << u"|\n|-|\n|"_s << QString();
    }

    void saveIsOffForASummaryWithoutRows()
    {
        QFETCH(QString, summary);
        QFETCH(QString, saved);
        open(summary);
        QQuickItem *save = item(u"saveTableButton"_s);
        QVERIFY(save);
        QCOMPARE(save->isEnabled(), !saved.isEmpty());
        QSignalSpy updated(NoteController::global(), &NoteController::noteUpdated);
        click(u"saveTableButton"_s);
        if (saved.isEmpty()) {
            // Still on the editor, the note as it was in memory and on disk.
            QVERIFY(item(u"saveTableButton"_s));
            QCOMPARE(NoteController::global()->noteWithId(kNoteId)->summary, std::optional(summary));
            QVERIFY(updated.isEmpty());
            QCOMPARE(NotesFixture::stored(kNoteId)->summary, std::optional(summary));
            return;
        }
        QTRY_COMPARE(updated.size(), 1);
        QCOMPARE(NotesFixture::stored(kNoteId)->summary, std::optional(saved));
    }

    void aSummaryWithoutTableRowsOffersToStartOne()
    {
        open(u"|\n|-|\n|"_s);
        QCOMPARE(table()->rowCount(), 0);
        QVERIFY(item(u"noTableView"_s));
        QVERIFY(!item(u"tableScroller"_s));
        voxaly::test::screenshot(m_view.get(), u"table_editor_no_rows"_s);

        // The add dialogs work there too: an added row starts the table below a header.
        openDialog(u"addRowButton"_s, u"addRowDialog"_s, u"addRowField"_s);
        voxaly::test::typeInto(m_view.get(), u"7"_s);
        click(u"tableDialogConfirm"_s);
        QTRY_VERIFY(!isOpen(u"addRowDialog"_s));
        QCOMPARE(table()->table(), (Rows{{QString()}, {QString()}}));
        QTRY_VERIFY(item(u"tableScroller"_s));

        table()->refreshData(QString());
        QTRY_VERIFY(item(u"noTableView"_s));
        click(u"startTableButton"_s);
        QCOMPARE(table()->table(), Rows{{QString()}});
        QTRY_VERIFY(item(u"cell_0_0"_s));
        QCOMPARE(cellField(0, 0)->property("placeholderText").toString(), u"-"_s);
        voxaly::test::screenshot(m_view.get(), u"table_editor_started"_s);
    }

private:
    void open(const QString &summary)
    {
        QCoro::waitFor(NoteController::global()->addNote(
            TranscriptModel::fromJson(Json{{"_id", kNoteId.toStdString()},
                                           {"title", "Fruit"},
                                           {"summary", summary.toStdString()},
                                           {"createdAt", "2025-03-05T14:07:00.000Z"}})));
        m_view = voxaly::test::showScreen(u"Notes/DynamicHtmlTable.qml"_s, true);
        QVERIFY(m_view);
        m_view->rootObject()->setProperty("args",
                                          QVariantMap{{u"noteId"_s, kNoteId}, {u"summary"_s, summary}});
        QVERIFY(table());
        settle();
    }

    // Positioners place their items when a frame is prepared, and a dialog centres itself on
    // the size they give it at the frame after: wait for two.
    void settle()
    {
        for (int i = 0; i < 2; ++i) {
            QSignalSpy frame(m_view.get(), &QQuickWindow::frameSwapped);
            m_view->update();
            QVERIFY(frame.wait());
        }
    }

    TableController *table() const { return TableController::global(); }

    QQuickItem *item(const QString &objectName) const
    {
        return voxaly::test::findVisible(m_view->contentItem(), objectName);
    }

    QQuickItem *cellField(int row, int column) const
    {
        QQuickItem *cell = item(u"cell_%1_%2"_s.arg(row).arg(column));
        return cell ? cell->childItems().value(0) : nullptr;
    }

    QString cellText(int row, int column) const
    {
        QQuickItem *field = cellField(row, column);
        return field ? field->property("text").toString() : u"<none>"_s;
    }

    QString entryText(int index) const
    {
        QQuickItem *entry = item(u"entry_%1"_s.arg(index));
        return entry ? entry->property("text").toString() : u"<none>"_s;
    }

    static QQuickItem *findBackButton(QQuickItem *under)
    {
        for (QQuickItem *child : under->childItems()) {
            if (child->isVisible() &&
                QByteArray(child->metaObject()->className()).startsWith("CommonBackWidget"))
                return child;
            if (QQuickItem *found = findBackButton(child))
                return found;
        }
        return nullptr;
    }

    bool isOpen(const QString &dialog) const
    {
        QObject *popup = m_view->rootObject()->findChild<QObject *>(dialog);
        return popup && popup->property("opened").toBool();
    }

    void click(const QString &objectName)
    {
        settle();
        QQuickItem *target = item(objectName);
        QVERIFY2(target, qPrintable(objectName));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    void openDialog(const QString &button, const QString &dialog, const QString &field = {})
    {
        click(button);
        QTRY_VERIFY(isOpen(dialog));
        QVERIFY(Navigator::instance().isDialogOpen());
        if (!field.isEmpty()) {
            QTRY_VERIFY(item(field));
            auto *input = item(field)->property("input").value<QQuickItem *>();
            QTRY_VERIFY(input->hasActiveFocus());
        }
    }

    voxaly::test::NotesFixture m_notes;
    std::unique_ptr<QQuickView> m_view;
};

QTEST_MAIN(TableEditorTest)
#include "tst_table_editor.moc"
