// The summary's Markdown: the two detectors, the checklist's lines and ticks, the blocks the
// view draws, and which link targets may be opened.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "checklist.h"
#include "checklist_model.h"
#include "common_method.h"
#include "markdown_blocks.h"
#include "markdown_detectors.h"
#include "markdown_link.h"
#include "markdown_model.h"

using namespace Qt::StringLiterals;
using voxaly::markdown::Block;
using voxaly::markdown::Checklist;

class TestMarkdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isCheckBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("in the middle of a line") << u"Buy milk - [ ] today"_s << true;
        QTest::newRow("any character in the box") << u"- [a]"_s << true;
        QTest::newRow("ticked, on a later line") << u"# Plan\n\n- [x] Done"_s << true;
        QTest::newRow("star bullet only") << u"* [ ] item"_s << false;
        QTest::newRow("no space after the hyphen") << u"-[ ] item"_s << false;
        QTest::newRow("two spaces") << u"-  [ ] item"_s << false;
        QTest::newRow("box spans a line break") << u"- [\n]"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void isCheckBox()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(voxaly::markdown::isCheckBox(text), expected);
    }

    void isMarkdownTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("three lines") << u"| a | b |\n|---|---|\n| 1 | 2 |"_s << true;
        QTest::newRow("surrounding blank lines") << u"\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"_s << true;
        QTest::newRow("header and separator only") << u"| a | b |\n|---|---|"_s << false;
        QTest::newRow("body row with another count") << u"| a | b |\n|---|---|\n| 1 | 2 | 3 |"_s << false;
        QTest::newRow("paragraph after the table")
            << u"| a | b |\n|---|---|\n| 1 | 2 |\nThat is all."_s << false;
        QTest::newRow("separator without hyphen") << u"| a | b |\n| : | : |\n| 1 | 2 |"_s << false;
        QTest::newRow("header without pipe") << u"a\n|---|---|\n| 1 | 2 |"_s << false;
        QTest::newRow("body without leading pipes, same count")
            << u"| a | b |\n|---|---|\n1 | 2 | x |"_s << true;
        QTest::newRow("empty") << QString() << false;
    }

    void isMarkdownTable()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(voxaly::markdown::isMarkdownTable(text), expected);
    }

    void shownText_data()
    {
        QTest::addColumn<QVariantMap>("note");
        QTest::addColumn<QString>("shown");
        QTest::newRow("summary, trimmed")
            << QVariantMap{{u"summary"_s, u"  # Plan \n"_s}, {u"title"_s, u"T"_s}} << u"# Plan"_s;
        // An empty summary is still the summary.
        QTest::newRow("empty summary")
            << QVariantMap{{u"summary"_s, QString()}, {u"title"_s, u"T"_s}} << QString();
        QTest::newRow("null summary: title")
            << QVariantMap{{u"summary"_s, QVariant::fromValue(nullptr)}, {u"title"_s, u" Plan - [ ] one "_s}}
            << u"Plan - [ ] one"_s;
        QTest::newRow("neither") << QVariantMap{{u"text"_s, u"words"_s}} << u"Unknown"_s;
    }

    void shownText()
    {
        QFETCH(QVariantMap, note);
        QFETCH(QString, shown);
        QCOMPARE(voxaly::CommonMethod::markdownTextOf(note), shown);
    }

    void checklistLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<bool>>("states");
        QTest::addColumn<QList<bool>>("isCheckbox");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("done and later")
            << u"- [x] Done\n- [ ] Later"_s << QStringList{u"- [x] Done"_s, u"- [ ] Later"_s}
            << QList<bool>{true, false} << QList<bool>{true, true} << QStringList{u"Done"_s, u"Later"_s};
        // Upper-case X and a star bullet are task lines but not ticked ones.
        QTest::newRow("star, upper-case X, indented")
            << u"- [ ] First\n  * [X] Item"_s << QStringList{u"- [ ] First"_s, u"  * [X] Item"_s}
            << QList<bool>{false, false} << QList<bool>{true, true} << QStringList{u"First"_s, u"Item"_s};
        QTest::newRow("heading, blank line, spaced marker")
            << u"# Groceries\n\n-   [ ] Spaced\n-[x] tight"_s
            << QStringList{u"# Groceries"_s, QString(), u"-   [ ] Spaced"_s, u"-[x] tight"_s}
            << QList<bool>{false, false, false, false} << QList<bool>{false, false, true, true}
            << QStringList{u"# Groceries"_s, QString(), u"Spaced"_s, u"tight"_s};
        QTest::newRow("Windows line ends and trailing blanks")
            << u"- [x] One  \r\n- [ ] Two\t\r\n"_s << QStringList{u"- [x] One"_s, u"- [ ] Two"_s, QString()}
            << QList<bool>{true, false, false} << QList<bool>{true, true, false}
            << QStringList{u"One"_s, u"Two"_s, QString()};
        QTest::newRow("plus bullet is not a task line")
            << u"+ [ ] plus"_s << QStringList{u"+ [ ] plus"_s} << QList<bool>{false} << QList<bool>{false}
            << QStringList{u"+ [ ] plus"_s};
        QTest::newRow("empty") << QString() << QStringList{} << QList<bool>{} << QList<bool>{}
                               << QStringList{};
    }

    void checklistLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(QList<bool>, states);
        QFETCH(QList<bool>, isCheckbox);
        QFETCH(QStringList, labels);
        Checklist checklist;
        checklist.setMarkdownData(text);
        QCOMPARE(checklist.lines(), lines);
        QCOMPARE(checklist.states(), states);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(Checklist::isCheckboxLine(lines[i]), isCheckbox[i]);
            if (isCheckbox[i])
                QCOMPARE(Checklist::labelOf(lines[i]), labels[i]);
        }
    }

    void toggle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        QTest::newRow("tick the second")
            << u"- [x] Done\n- [ ] Later"_s << 1 << u"- [x] Done\n- [x] Later"_s << true;
        QTest::newRow("untick") << u"- [x] Done"_s << 0 << u"- [ ] Done"_s << false;
        QTest::newRow("indented star, upper-case X")
            << u"- [ ] First\n  * [X] Item"_s << 1 << u"- [ ] First\n  * [x] Item"_s << true;
        QTest::newRow("three spaces become one") << u"-   [ ] Spaced"_s << 0 << u"- [x] Spaced"_s << true;
        QTest::newRow("no space becomes one") << u"*[ ] tight"_s << 0 << u"* [x] tight"_s << true;
        QTest::newRow("Windows line ends are gone after a tick")
            << u"- [ ] One\r\n- [ ] Two\r\n"_s << 0 << u"- [x] One\n- [ ] Two\n"_s << true;
        QTest::newRow("only the first marker of the line")
            << u"- [ ] see - [ ] inside"_s << 0 << u"- [x] see - [ ] inside"_s << true;
    }

    void toggle()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        Checklist checklist;
        checklist.setMarkdownData(text);
        QVERIFY(checklist.toggleCheckbox(index));
        QCOMPARE(checklist.markdownData(), stored);
        QCOMPARE(checklist.isChecked(index), checked);
    }

    void toggleOutsideTheListsChangesNothing()
    {
        Checklist checklist;
        checklist.setMarkdownData(u"- [ ] a"_s);
        for (int index : {-1, 1, 100})
            QVERIFY(!checklist.toggleCheckbox(index));
        QCOMPARE(checklist.markdownData(), u"- [ ] a"_s);
        QCOMPARE(checklist.states(), QList<bool>{false});
    }

    // A task line inside a fenced code block is still a line of the checklist: the view
    // draws it as a box, because it works line by line. Ticking it rewrites only that line.
    void toggleInsideACodeFenceTouchesOnlyThatLine()
    {
        Checklist checklist;
        checklist.setMarkdownData(u"```\n- [ ] code\n```\n- [ ] real"_s);
        QVERIFY(checklist.toggleCheckbox(3));
        QCOMPARE(checklist.markdownData(), u"```\n- [ ] code\n```\n- [x] real"_s);
    }

    void checklistModelChangesOneRowPerTick()
    {
        voxaly::ChecklistModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setMarkdownData(u"# List\n- [ ] a\n- [ ] b"_s);
        QCOMPARE(model.rowCount(), 3);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QVERIFY(model.toggleCheckbox(2));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].value<QModelIndex>().row(), 2);
        QCOMPARE(changed[0][1].value<QModelIndex>().row(), 2);
        QCOMPARE(model.index(2).data(voxaly::ChecklistModel::CheckedRole).toBool(), true);
        QCOMPARE(model.markdownData(), u"# List\n- [ ] a\n- [x] b"_s);
        QVERIFY(!model.toggleCheckbox(3));
        QCOMPARE(changed.count(), 1);
    }

    void blocks_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QList<Block>>("expected");
        const auto block = [](Block::Kind kind, const QString &text, int depth = 0) {
            Block b;
            b.kind = kind;
            b.text = text;
            b.depth = depth;
            return b;
        };
        const auto heading = [&](int level, const QString &text) {
            Block b = block(Block::Heading, text);
            b.level = level;
            return b;
        };
        const auto task = [&](const QString &text, bool checked) {
            Block b = block(Block::ListItem, text, 1);
            b.task = true;
            b.checked = checked;
            return b;
        };
        QTest::newRow("line break kept")
            << u"one\ntwo"_s << QList<Block>{block(Block::Paragraph, u"one<br>two"_s)};
        QTest::newRow("headings") << u"# A\n###### F"_s
                                  << QList<Block>{heading(1, u"A"_s), heading(6, u"F"_s)};
        QTest::newRow("emphasis, strong, strike, code")
            << u"*e* **s** ~~x~~ `c`"_s
            << QList<Block>{
                   block(Block::Paragraph,
                         u"<span style=\"font-size:15px; font-style:italic\">e</span> <b>s</b> <s>x</s> "
                         u"<span style=\"font-size:12px\">c</span>"_s)};
        QTest::newRow("raw HTML is text")
            << u"<script>alert(1)</script>\n\nhi <b>there</b>"_s
            << QList<Block>{block(Block::Paragraph, u"&lt;script&gt;alert(1)&lt;/script&gt;"_s),
                            block(Block::Paragraph, u"hi &lt;b&gt;there&lt;/b&gt;"_s)};
        QTest::newRow("nested lists, numbered too")
            << u"1. one\n   - inner\n2. two"_s
            << QList<Block>{block(Block::ListItem, u"one"_s, 1), block(Block::ListItem, u"inner"_s, 2),
                            block(Block::ListItem, u"two"_s, 1)};
        QTest::newRow("task items") << u"- [x] done\n- [ ] open"_s
                                    << QList<Block>{task(u"done"_s, true), task(u"open"_s, false)};
        QTest::newRow("code block") << u"```\na < b\n```"_s << QList<Block>{block(Block::Code, u"a < b"_s)};
        QTest::newRow("quote") << u"> said\n> twice"_s
                               << QList<Block>{block(Block::Quote, u"said<br>twice"_s)};
        QTest::newRow("rule") << u"a\n\n---\n\nb"_s
                              << QList<Block>{block(Block::Paragraph, u"a"_s), block(Block::Rule, QString()),
                                              block(Block::Paragraph, u"b"_s)};
        Block image = block(Block::Image, u"alt"_s);
        image.url = u"https://example.com/p.png"_s;
        QTest::newRow("image splits its paragraph")
            << u"before ![alt](https://example.com/p.png) after"_s
            << QList<Block>{block(Block::Paragraph, u"before "_s), image,
                            block(Block::Paragraph, u" after"_s)};
        QTest::newRow("link and autolink")
            << u"[x](https://a.example/p \"t\") www.b.example"_s
            << QList<Block>{block(Block::Paragraph, u"<a href=\"https://a.example/p\">x</a> "
                                                    u"<a href=\"http://www.b.example\">www.b.example</a>"_s)};
        Block table = block(Block::Table, QString());
        table.cells = {{u"Name"_s, u"Qty"_s}, {u"<b>Apple</b>"_s, u"a|b<br>c"_s}};
        QTest::newRow("table with escaped pipe and line break")
            << u"| Name | Qty |\n|---|---|\n| **Apple** | a&#124;b<br>c |"_s << QList<Block>{table};
    }

    void blocks()
    {
        QFETCH(QString, markdown);
        QFETCH(QList<Block>, expected);
        const QList<Block> blocks = voxaly::markdown::parseBlocks(markdown);
        QCOMPARE(blocks.size(), expected.size());
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            QCOMPARE(blocks[i].kind, expected[i].kind);
            QCOMPARE(blocks[i].text, expected[i].text);
            QCOMPARE(blocks[i].depth, expected[i].depth);
            QCOMPARE(blocks[i].level, expected[i].level);
            QCOMPARE(blocks[i].task, expected[i].task);
            QCOMPARE(blocks[i].checked, expected[i].checked);
            QCOMPARE(blocks[i].url, expected[i].url);
            QCOMPARE(blocks[i].cells, expected[i].cells);
        }
    }

    // Thousands of nested quotes must neither overflow the stack nor lose the words.
    void deepNestingKeepsTheText()
    {
        const QString markdown = QString(u'>').repeated(5000) + u" deep"_s;
        const QList<Block> blocks = voxaly::markdown::parseBlocks(markdown);
        QVERIFY(!blocks.isEmpty());
        QVERIFY(blocks.constLast().text.contains(u"deep"_s));
    }

    void markdownModel()
    {
        voxaly::MarkdownModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setText(u"# T\n\n| a | b |\n|---|---|\n| 1 |"_s);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0).data(voxaly::MarkdownModel::KindRole).toString(), u"heading"_s);
        QCOMPARE(model.index(1).data(voxaly::MarkdownModel::KindRole).toString(), u"table"_s);
        QCOMPARE(model.index(1).data(voxaly::MarkdownModel::ColumnCountRole).toInt(), 2);
    }

    void openableLinks_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https with path") << u"https://example.com/page"_s << true;
        QTest::newRow("http with root path") << u"http://example.com/"_s << true;
        QTest::newRow("upper-case scheme") << u"HTTPS://example.com/a"_s << true;
        QTest::newRow("host but empty path") << u"https://example.com"_s << false;
        QTest::newRow("mail") << u"mailto:someone@example.com"_s << false;
        QTest::newRow("script") << u"javascript:alert(1)//"_s << false;
        QTest::newRow("script with slashes") << u"javascript://example.com/%0Aalert(1)"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("custom scheme") << u"voxaly-desktop://auth/x"_s << false;
        QTest::newRow("absolute path only") << u"/etc/passwd"_s << false;
        QTest::newRow("relative") << u"page.html"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void openableLinks()
    {
        QFETCH(QString, target);
        QFETCH(bool, opens);
        QCOMPARE(voxaly::markdown::isOpenableLink(target), opens);
    }
};

QTEST_GUILESS_MAIN(TestMarkdown)
#include "tst_markdown.moc"
