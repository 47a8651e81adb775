// The Markdown table's text form (reading, writing, the escapes that keep a cell's "|", line
// breaks and hyphens) and the table editor's controller: its row and column operations with
// their index rules, the dialogs it closes, and its life in the controller registry.

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include "controller_registry.h"
#include "markdown_table.h"
#include "navigator.h"
#include "table_controller.h"
#include "table_dialog_backend.h"

using namespace voxaly;
using namespace Qt::StringLiterals;
using Rows = QList<QStringList>;

namespace {
const QString kTable = u"| A | B |\n|---|---|\n| 1 | 2 |"_s;
} // namespace

class MarkdownTableTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ControllerRegistry::instance().clear();
        Navigator::instance().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void reading_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("example") << u"| Name  | Qty |\n| ----- | --- |\n| Apple | 3   |"_s
                                 << Rows{{u"Name"_s, u"Qty"_s}, {u"Apple"_s, u"3"_s}};
        QTest::newRow("blank cell in the middle")
            << u"| h1 | h2 | h3 |\n|---|---|---|\n| a |  | c |"_s
            << Rows{{u"h1"_s, u"h2"_s, u"h3"_s}, {u"a"_s, QString(), u"c"_s}};
        QTest::newRow("short row padded")
            << u"| a | b |\n| 1 |"_s << Rows{{u"a"_s, u"b"_s}, {u"1"_s, QString()}};
        QTest::newRow("two-hyphen separator")
            << u"| a | b |\n|--|--|\n| 1 | 2 |"_s << Rows{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}};
        QTest::newRow("alignment separator; a body line with three hyphens kept")
            << u"| a | b |\n|:---:|---:|\n| x---y | 2 |\n| 1 | 2 |"_s
            << Rows{{u"a"_s, u"b"_s}, {u"x---y"_s, u"2"_s}, {u"1"_s, u"2"_s}};
        QTest::newRow("a second separator-like line is a body row")
            << u"| a | b |\n| --- | --- |\n| -- | - |"_s << Rows{{u"a"_s, u"b"_s}, {u"--"_s, u"-"_s}};
        QTest::newRow("no leading pipes")
            << u"Name | Qty\n--- | ---\nApple | 3"_s << Rows{{u"Name"_s, u"Qty"_s}, {u"Apple"_s, u"3"_s}};
        QTest::newRow("no leading or trailing pipes, aligned separator")
            << u"a | b | c\n:-- | :-: | --:\n1 | | 3\n4 | 5 | 6"_s
            << Rows{{u"a"_s, u"b"_s, u"c"_s}, {u"1"_s, QString(), u"3"_s}, {u"4"_s, u"5"_s, u"6"_s}};
        QTest::newRow("trailing pipes only")
            << u"a | b |\n---|---|\n1 | 2 |"_s << Rows{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}};
        QTest::newRow("leading pipes on some lines only")
            << u"| a | b\n--- | ---\n1 | 2 |\n| 3 | 4"_s
            << Rows{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}, {u"3"_s, u"4"_s}};
        QTest::newRow("escaped pipe stays in its cell")
            << u"a | b\\|c\n--- | ---\n\\| | 2\\|"_s << Rows{{u"a"_s, u"b|c"_s}, {u"|"_s, u"2|"_s}};
        QTest::newRow("crlf line ends")
            << u"a | b\r\n--- | ---\r\n1 | 2\r\n"_s << Rows{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}};
        QTest::newRow("empty text") << QString() << Rows{};
        QTest::newRow("text before the table skipped")
            << u"Shopping\n\n  | Item | Qty |  \n| --- | --- |\n| milk | 2 |"_s
            << Rows{{u"Item"_s, u"Qty"_s}, {u"milk"_s, u"2"_s}};
        QTest::newRow("no trailing pipe keeps the last piece")
            << u"| a | b\n| 1 | 2 |"_s << Rows{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}};
        QTest::newRow("a longer body row widens the header")
            << u"| a |\n| 1 | 2 |"_s << Rows{{u"a"_s, QString()}, {u"1"_s, u"2"_s}};
        QTest::newRow("escapes decoded")
            << u"| a&#124;b | x<br>y<br/>z<br />w |\n| --&#45; | &amp;#124; &lt;br> |"_s
            << Rows{{u"a|b"_s, u"x\ny\nz\nw"_s}, {u"---"_s, u"&#124; <br>"_s}};
        QTest::newRow("other entities and tags kept") << u"| Tom &amp; Jerry | <b>x</b> &lt; y |"_s
                                                      << Rows{{u"Tom &amp; Jerry"_s, u"<b>x</b> &lt; y"_s}};
        QTest::newRow("numeric entities of others kept")
            << u"| it&#39;s | &#x7C; &#8212; &amp;#39; |"_s
            << Rows{{u"it&#39;s"_s, u"&#x7C; &#8212; &amp;#39;"_s}};
    }

    void reading()
    {
        QFETCH(QString, markdown);
        QFETCH(Rows, rows);
        QCOMPARE(markdown::convertMarkdownTableToTableData(markdown), rows);
    }

    void writing_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("markdown");
        QTest::newRow("example") << Rows{{u"Name"_s, u"Qty"_s}, {u"Apple"_s, u"3"_s}}
                                 << u"| Name  | Qty |\n| ----- | --- |\n| Apple | 3   |"_s;
        QTest::newRow("no rows") << Rows{} << QString();
        QTest::newRow("one column, empty body cell")
            << Rows{{u"A"_s}, {QString()}} << u"| A |\n| --- |\n|   |"_s;
        QTest::newRow("blank cell kept in place")
            << Rows{{u"h1"_s, u"h2"_s, u"h3"_s}, {u"a"_s, QString(), u"c"_s}}
            << u"| h1 | h2 | h3 |\n| --- | --- | --- |\n| a  |    | c  |"_s;
        QTest::newRow("widths in UTF-16 units")
            << Rows{{u"é"_s, u"😀"_s}, {u"ab"_s, u"x"_s}} << u"| é  | 😀 |\n| --- | --- |\n| ab | x  |"_s;
        QTest::newRow("surrounding white space written as given") << Rows{{u" a"_s}} << u"|  a |\n| --- |"_s;
        QTest::newRow("pipe, line breaks, hyphens")
            << Rows{{u"a|b"_s, u"1\r\n2\n3\r4"_s}, {u"------"_s, u"--"_s}}
            << u"| a&#124;b       | 1<br>2<br>3<br>4 |\n| -------------- | ---------------- |\n"
               "| --&#45;--&#45; | --               |"_s;
        QTest::newRow("what would read as an escape")
            << Rows{{u"&#124;"_s, u"&amp;#45;"_s, u"<br>"_s, u"&lt;br/>"_s}}
            << u"| &amp;#124; | &amp;amp;#45; | &lt;br> | &amp;lt;br/> |\n"
               "| ---------- | ------------- | ------- | ------------ |"_s;
        QTest::newRow("entities it does not make kept as they are")
            << Rows{{u"it&#39;s"_s, u"&amp; &#x7C; &#12;4;"_s}, {u"&quot;a&quot;"_s, u"&#8212;&amp;#"_s}}
            << u"| it&#39;s      | &amp; &#x7C; &#12;4; |\n| ------------- | -------------------- |\n"
               "| &quot;a&quot; | &#8212;&amp;#        |"_s;
    }

    void writing()
    {
        QFETCH(Rows, rows);
        QFETCH(QString, markdown);
        QCOMPARE(markdown::convertTableDataToMarkdown(rows), markdown);
    }

    void roundTrip_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<Rows>("readBack");
        const Rows plain{{u"Name"_s, u"Qty"_s}, {u"Apple"_s, u"3"_s}, {QString(), u"x-y--z"_s}};
        QTest::newRow("plain text") << plain << plain;
        const Rows one{{u"A"_s}, {QString()}};
        QTest::newRow("one column, empty cell") << one << one;
        QTest::newRow("surrounding white space lost") << Rows{{u" a "_s, u"b\t"_s}} << Rows{{u"a"_s, u"b"_s}};
        const Rows pipes{{u"a|b"_s, u"|"_s}, {u"||x||"_s, u"| lead"_s}};
        QTest::newRow("pipes") << pipes << pipes;
        QTest::newRow("line breaks") << Rows{{u"one\ntwo"_s, u"\nedge\n"_s}, {u"a\r\nb"_s, u"c\rd"_s}}
                                     << Rows{{u"one\ntwo"_s, u"\nedge\n"_s}, {u"a\nb"_s, u"c\nd"_s}};
        const Rows hyphens{{u"---"_s, u"a---b"_s}, {u"----------"_s, u"- -- ---"_s}};
        QTest::newRow("three hyphens") << hyphens << hyphens;
        const Rows literal{{u"&#124;"_s, u"&#45;"_s, u"&amp;#124;"_s},
                           {u"<br>"_s, u"<br />"_s, u"&lt;br/>"_s},
                           {u"&amp;amp;#"_s, u"&&#"_s, u"&<br>|"_s}};
        QTest::newRow("text that looks like an escape") << literal << literal;
        const Rows entities{{u"it&#39;s"_s, u"&amp;#39;"_s}, {u"&#x7C;"_s, u"&#45"_s}};
        QTest::newRow("entities of others") << entities << entities;
        const Rows backslashes{{u"a\\"_s, u"\\|"_s}, {u"\\\\"_s, u"x\\"_s}};
        QTest::newRow("backslashes") << backslashes << backslashes;
    }

    void roundTrip()
    {
        QFETCH(Rows, rows);
        QFETCH(Rows, readBack);
        const QString written = markdown::convertTableDataToMarkdown(rows);
        const QStringList lines = written.split(u'\n');
        QCOMPARE(lines.size(), rows.size() + 1);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i != 1)
                QVERIFY2(!lines.at(i).contains(u"---"_s), qPrintable(lines.at(i)));
        }
        QCOMPARE(markdown::convertMarkdownTableToTableData(written), readBack);
    }

    void rowAndColumnOperations_data()
    {
        QTest::addColumn<Rows>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("index");
        QTest::addColumn<Rows>("result");
        const Rows t{{u"H1"_s, u"H2"_s}, {u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        const QString e;
        QTest::newRow("addRow(0) below the header")
            << t << u"addRow"_s << 0 << Rows{{u"H1"_s, u"H2"_s}, {e, e}, {u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        QTest::newRow("addRow(1) below the header")
            << t << u"addRow"_s << 1 << Rows{{u"H1"_s, u"H2"_s}, {e, e}, {u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        QTest::newRow("addRow(-4) below the header")
            << t << u"addRow"_s << -4 << Rows{{u"H1"_s, u"H2"_s}, {e, e}, {u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        QTest::newRow("addRow(2) in the middle")
            << t << u"addRow"_s << 2 << Rows{{u"H1"_s, u"H2"_s}, {u"a"_s, u"b"_s}, {e, e}, {u"c"_s, u"d"_s}};
        QTest::newRow("addRow(row count) appends")
            << t << u"addRow"_s << 3 << Rows{{u"H1"_s, u"H2"_s}, {u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}, {e, e}};
        QTest::newRow("addRow past the end appends")
            << t << u"addRow"_s << 99 << Rows{{u"H1"_s, u"H2"_s}, {u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}, {e, e}};
        QTest::newRow("addRow on an empty table starts it") << Rows{} << u"addRow"_s << 5 << Rows{{e}, {e}};
        QTest::newRow("addColumn(0) first in every row")
            << t << u"addColumn"_s << 0
            << Rows{{e, u"H1"_s, u"H2"_s}, {e, u"a"_s, u"b"_s}, {e, u"c"_s, u"d"_s}};
        QTest::newRow("addColumn(1)")
            << t << u"addColumn"_s << 1
            << Rows{{u"H1"_s, e, u"H2"_s}, {u"a"_s, e, u"b"_s}, {u"c"_s, e, u"d"_s}};
        QTest::newRow("addColumn(count) appends")
            << t << u"addColumn"_s << 2
            << Rows{{u"H1"_s, u"H2"_s, e}, {u"a"_s, u"b"_s, e}, {u"c"_s, u"d"_s, e}};
        QTest::newRow("addColumn past the end appends")
            << t << u"addColumn"_s << 40
            << Rows{{u"H1"_s, u"H2"_s, e}, {u"a"_s, u"b"_s, e}, {u"c"_s, u"d"_s, e}};
        QTest::newRow("addColumn negative appends")
            << t << u"addColumn"_s << -1
            << Rows{{u"H1"_s, u"H2"_s, e}, {u"a"_s, u"b"_s, e}, {u"c"_s, u"d"_s, e}};
        QTest::newRow("addColumn on an empty table starts it") << Rows{} << u"addColumn"_s << 0 << Rows{{e}};
        QTest::newRow("removeRow body")
            << t << u"removeRow"_s << 1 << Rows{{u"H1"_s, u"H2"_s}, {u"c"_s, u"d"_s}};
        QTest::newRow("removeRow(0): next row becomes the header")
            << t << u"removeRow"_s << 0 << Rows{{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        QTest::newRow("removeRow of a header-only table")
            << Rows{{u"H"_s}} << u"removeRow"_s << 0 << Rows{{u"H"_s}};
        QTest::newRow("removeRow out of range") << t << u"removeRow"_s << 3 << t;
        QTest::newRow("removeRow negative") << t << u"removeRow"_s << -1 << t;
        QTest::newRow("removeRow on an empty table") << Rows{} << u"removeRow"_s << 0 << Rows{};
        QTest::newRow("removeColumn") << t << u"removeColumn"_s << 0 << Rows{{u"H2"_s}, {u"b"_s}, {u"d"_s}};
        QTest::newRow("removeColumn on one column keeps it")
            << Rows{{u"H"_s}, {u"a"_s}} << u"removeColumn"_s << 0 << Rows{{u"H"_s}, {u"a"_s}};
        QTest::newRow("removeColumn out of range") << t << u"removeColumn"_s << 2 << t;
        QTest::newRow("removeColumn on an empty table") << Rows{} << u"removeColumn"_s << 0 << Rows{};
    }

    void rowAndColumnOperations()
    {
        QFETCH(Rows, start);
        QFETCH(QString, operation);
        QFETCH(int, index);
        QFETCH(Rows, result);
        TableController table;
        QAbstractItemModelTester tester(table.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.refreshData(markdown::convertTableDataToMarkdown(start));
        QCOMPARE(table.table(), start);
        QSignalSpy changed(&table, &TableController::tableDataChanged);
        QVERIFY(QMetaObject::invokeMethod(&table, operation.toLatin1().constData(), Q_ARG(int, index)));
        QCOMPARE(table.table(), result);
        QCOMPARE(changed.isEmpty(), result == start);
        QCOMPARE(table.rows()->rowCount(), result.size());
        for (int r = 0; r < result.size(); ++r) {
            const QModelIndex i = table.rows()->index(r);
            QCOMPARE(i.data(TableRowsModel::CellsRole).toStringList(), result.at(r));
            QCOMPARE(i.data(TableRowsModel::IsHeaderRole).toBool(), r == 0);
        }
        QCOMPARE(table.tableData().size(), result.size());
        QCOMPARE(table.columnCount(), result.isEmpty() ? 0 : int(result.first().size()));
    }

    void updatingCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("result");
        QTest::newRow("body cell, kept untrimmed")
            << 1 << 1 << u"  two\nlines "_s << Rows{{u"A"_s, u"B"_s}, {u"1"_s, u"  two\nlines "_s}};
        QTest::newRow("header through updateCell")
            << 0 << 0 << u"X"_s << Rows{{u"X"_s, u"B"_s}, {u"1"_s, u"2"_s}};
        QTest::newRow("same text: no change") << 1 << 0 << u"1"_s << Rows{{u"A"_s, u"B"_s}, {u"1"_s, u"2"_s}};
        QTest::newRow("row out of range") << 2 << 0 << u"X"_s << Rows{{u"A"_s, u"B"_s}, {u"1"_s, u"2"_s}};
        QTest::newRow("column out of range") << 1 << 2 << u"X"_s << Rows{{u"A"_s, u"B"_s}, {u"1"_s, u"2"_s}};
        QTest::newRow("negative") << -1 << -1 << u"X"_s << Rows{{u"A"_s, u"B"_s}, {u"1"_s, u"2"_s}};
    }

    void updatingCells()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(Rows, result);
        TableController table;
        QAbstractItemModelTester tester(table.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.refreshData(u"| A | B |\n|---|---|\n| 1 | 2 |"_s);
        QSignalSpy changed(&table, &TableController::tableDataChanged);
        QSignalSpy rowChanged(table.rows(), &QAbstractItemModel::dataChanged);
        table.updateCell(row, column, text);
        QCOMPARE(table.table(), result);
        QCOMPARE(changed.size(), rowChanged.size());
        if (!rowChanged.isEmpty()) {
            // Only the changed row redraws.
            QCOMPARE(rowChanged.first().at(0).toModelIndex().row(), row);
            QCOMPARE(rowChanged.first().at(1).toModelIndex().row(), row);
        }
        table.updateHeader(1, u"Header"_s);
        QCOMPARE(table.table().first().at(1), u"Header"_s);
    }

    void savingNeedsRows_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("canSave");
        QTest::newRow("a table") << kTable << true;
        QTest::newRow("without leading pipes") << u"Name | Qty\n--- | ---\nApple | 3"_s << true;
        QTest::newRow("header only") << u"| A |\n| --- |"_s << true;
        QTest::newRow("lines of lone pipes") << u"|\n|-|\n|"_s << false;
        QTest::newRow("no pipe at all") << u"Name Qty\n---\nApple 3"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void savingNeedsRows()
    {
        QFETCH(QString, summary);
        QFETCH(bool, canSave);
        TableController table;
        table.refreshData(kTable);
        QVERIFY(table.canSave());
        QSignalSpy changed(&table, &TableController::canSaveChanged);
        table.refreshData(summary);
        QCOMPARE(table.canSave(), canSave);
        QCOMPARE(changed.size(), canSave ? 0 : 1);
        // A table the user starts has a row to save.
        table.startTable();
        QVERIFY(table.canSave());
        QCOMPARE(changed.size(), canSave ? 0 : 2);
    }

    void aTableWithoutCellsCountsAsNone()
    {
        TableController table;
        table.refreshData(u"|\n|"_s);
        QCOMPARE(table.rowCount(), 0);
        table.startTable();
        QCOMPARE(table.table(), Rows{{QString()}});
        table.startTable();
        QCOMPARE(table.table(), Rows{{QString()}});
    }

    void readingAPosition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::newRow("empty: fallback") << QString() << 7;
        QTest::newRow("number") << u"2"_s << 2;
        QTest::newRow("spaces around") << u" 3 "_s << 3;
        QTest::newRow("zero") << u"0"_s << 0;
        QTest::newRow("negative") << u"-2"_s << -2;
        QTest::newRow("not a whole number") << u"1.5"_s << 7;
        QTest::newRow("words") << u"two"_s << 7;
    }

    void readingAPosition()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QCOMPARE(TableController().readPosition(text, 7), position);
    }

    void removingClosesTheTopEditorDialog_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("index");
        QTest::newRow("row removed") << u"removeRow"_s << 1;
        QTest::newRow("header only: nothing removed") << u"removeRow"_s << 5;
        QTest::newRow("column removed") << u"removeColumn"_s << 0;
        QTest::newRow("only column kept") << u"removeColumn"_s << 3;
    }

    void removingClosesTheTopEditorDialog()
    {
        QFETCH(QString, operation);
        QFETCH(int, index);
        auto &navigator = Navigator::instance();
        navigator.setFirstPage(u"MainHomeScreen"_s);
        QVERIFY(navigator.push(u"DynamicHtmlTable"_s));
        TableController *table = TableController::global();
        table->refreshData(u"| A | B |\n|---|---|\n| 1 | 2 |"_s);
        const int depth = navigator.depth();
        TableDialogBackend dialog; // as the editor's dialog makes it
        dialog.setTable(table);
        QSignalSpy closing(&dialog, &TableDialogBackend::closeRequested);

        // Without a dialog of the editor on top nothing is closed, least of all the screen.
        QVERIFY(QMetaObject::invokeMethod(table, operation.toLatin1().constData(), Q_ARG(int, index)));
        QCOMPARE(navigator.depth(), depth);
        QVERIFY(closing.isEmpty());

        dialog.opened();
        const int routeId = dialog.routeId();
        QVERIFY(routeId != 0);
        QCOMPARE(navigator.depth(), depth + 1);
        QVERIFY(navigator.top()->dialog);
        QCOMPARE(navigator.top()->id, routeId);
        // Another dialog on top is not the editor's: it stays.
        const int other = navigator.openDialog();
        QVERIFY(QMetaObject::invokeMethod(table, operation.toLatin1().constData(), Q_ARG(int, index)));
        QCOMPARE(navigator.depth(), depth + 2);
        QVERIFY(closing.isEmpty());
        navigator.closeDialog(other);

        QVERIFY(QMetaObject::invokeMethod(table, operation.toLatin1().constData(), Q_ARG(int, index)));
        QCOMPARE(navigator.depth(), depth);
        QCOMPARE(closing.size(), 1);
        QCOMPARE(dialog.routeId(), 0);
        // The dialog then reports itself closed: nothing more is taken off the stack.
        dialog.closed();
        QCOMPARE(navigator.depth(), depth);
    }

    void editorDialogLeavesTheStackHoweverItEnds_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("toldToClose"); // the dialog is asked to close itself
        QTest::newRow("closed by the user") << u"closed"_s << false;
        QTest::newRow("back request") << u"back"_s << true;
        QTest::newRow("screen replaced under it") << u"replaced"_s << true;
        QTest::newRow("dialog gone while open") << u"destroyed"_s << false;
    }

    void editorDialogLeavesTheStackHoweverItEnds()
    {
        QFETCH(QString, end);
        QFETCH(bool, toldToClose);
        auto &navigator = Navigator::instance();
        navigator.setFirstPage(u"MainHomeScreen"_s);
        QVERIFY(navigator.push(u"DynamicHtmlTable"_s));
        const int depth = navigator.depth();
        auto dialog = std::make_unique<TableDialogBackend>();
        dialog->setTable(TableController::global());
        QSignalSpy closing(dialog.get(), &TableDialogBackend::closeRequested);
        dialog->opened();
        QCOMPARE(navigator.depth(), depth + 1);

        if (end == u"closed"_s)
            dialog->closed();
        else if (end == u"back"_s)
            navigator.back();
        else if (end == u"replaced"_s)
            navigator.replaceAll(u"MainHomeScreen"_s);
        else
            dialog.reset();

        QVERIFY(!navigator.top()->dialog);
        QCOMPARE(navigator.depth(), end == u"replaced"_s ? 1 : depth);
        if (dialog) {
            QCOMPARE(closing.size(), toldToClose ? 1 : 0);
            QCOMPARE(dialog->routeId(), 0);
            // The dialog reports itself closed afterwards: nothing more leaves the stack.
            const int before = navigator.depth();
            dialog->closed();
            QCOMPARE(navigator.depth(), before);
        }
    }

    void eachOpeningOfTheEditorGetsAFreshTable()
    {
        auto &navigator = Navigator::instance();
        navigator.setFirstPage(u"MainHomeScreen"_s);
        QVERIFY(navigator.push(u"DynamicHtmlTable"_s));
        QPointer<TableController> first = TableController::global();
        QCOMPARE(TableController::global(), first.data());
        first->refreshData(u"| A |\n|---|\n| 1 |"_s);
        TableDialogBackend dialog;
        dialog.setTable(first);
        dialog.opened();
        navigator.back(); // the dialog
        navigator.back(); // the editor
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());

        QVERIFY(navigator.push(u"DynamicHtmlTable"_s));
        TableController *second = TableController::global();
        QCOMPARE(second->rowCount(), 0);
        QVERIFY(!navigator.top()->dialog);
    }
};

QTEST_GUILESS_MAIN(MarkdownTableTest)
#include "tst_markdown_table.moc"
