// The editor's text operations: markers put on and taken off, line by line across lines, the
// selection that follows, the single-line selection, and the link helpers.

#include <QTest>

#include "marker_operation.h"

using namespace Qt::StringLiterals;
using namespace voxaly::markdown;

class MarkerOperationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void applyMarkers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("newAnchor");
        QTest::addColumn<int>("newPosition");

        const QString bold = u"**"_s;
        QTest::newRow("bold at a caret: caret between the pairs")
            << u"Hello "_s << 6 << 6 << bold << bold << u"Hello ****"_s << 8 << 8;
        QTest::newRow("bold on a selected word selects the marked word")
            << u"a word"_s << 2 << 6 << bold << bold << u"a **word**"_s << 2 << 10;
        QTest::newRow("bold again takes the markers off")
            << u"a **word**"_s << 2 << 10 << bold << bold << u"a word"_s << 2 << 6;
        QTest::newRow("right-to-left selection is marked and still covers it")
            << u"a word"_s << 6 << 2 << bold << bold << u"a **word**"_s << 10 << 2;
        QTest::newRow("right-to-left unmarking stays inside the text")
            << u"**a**"_s << 5 << 0 << bold << bold << u"a"_s << 1 << 0;
        QTest::newRow("caret in the middle of a word")
            << u"one two"_s << 3 << 3 << u"_"_s << u"_"_s << u"one__ two"_s << 4 << 4;
        QTest::newRow("left marker without the right one: wrapped, not unmarked")
            << u"x [D](y"_s << 0 << 7 << u"[D]("_s << u")"_s << u"[D](x [D](y)"_s << 0 << 12;
        QTest::newRow("code wraps with backticks")
            << u"call f()"_s << 5 << 8 << u"`"_s << u"`"_s << u"call `f()`"_s << 5 << 10;
        QTest::newRow("prefix at a caret: caret after the prefix")
            << u"Title"_s << 0 << 0 << u"# "_s << QString() << u"# Title"_s << 2 << 2;
        QTest::newRow("heading taken off a selected heading")
            << u"# Title"_s << 0 << 7 << u"# "_s << QString() << u"Title"_s << 0 << 5;
        QTest::newRow("prefix on a selected line")
            << u"milk"_s << 0 << 4 << u"- [ ] "_s << QString() << u"- [ ] milk"_s << 0 << 10;
        QTest::newRow("list on two lines")
            << u"one\ntwo"_s << 0 << 7 << u"* "_s << QString() << u"* one\n* two"_s << 0 << 11;
        QTest::newRow("blank lines inside a selection stay as they are")
            << u"one\n\n  \ntwo"_s << 0 << 11 << u"> "_s << QString() << u"> one\n\n  \n> two"_s << 0 << 15;
        QTest::newRow("lines that are marked lose their markers, the others gain them")
            << u"* one\ntwo"_s << 0 << 9 << u"* "_s << QString() << u"one\n* two"_s << 0 << 9;
        QTest::newRow("wrap across lines marks each line")
            << u"a\nb"_s << 0 << 3 << u"_"_s << u"_"_s << u"_a_\n_b_"_s << 0 << 7;
        QTest::newRow("selection ending in a line break keeps the empty last line")
            << u"one\n"_s << 0 << 4 << u"* "_s << QString() << u"* one\n"_s << 0 << 6;
        QTest::newRow("horizontal line in the middle of a line: caret after the second break")
            << u"abcd"_s << 2 << 2 << u"\n___\n"_s << QString() << u"ab\n___\ncd"_s << 7 << 7;
        QTest::newRow("empty text") << QString() << 0 << 0 << bold << bold << u"****"_s << 2 << 2;
        QTest::newRow("negative selection counts as a caret at the end")
            << u"Hi"_s << -1 << -1 << bold << bold << u"Hi****"_s << 4 << 4;
        QTest::newRow("selection past the end counts as a caret at the end")
            << u"Hi"_s << 0 << 9 << u"# "_s << QString() << u"Hi# "_s << 4 << 4;
        QTest::newRow("link around a selected address")
            << u"see example.com"_s << 4 << 15 << linkLeftMarker(u"["_s, u"Link"_s) << u")"_s
            << u"see [Link](example.com)"_s << 4 << 23;
        QTest::newRow("whole link inserted at a caret ends after it")
            << u"go "_s << 3 << 3 << linkLeftMarker(u"!["_s, u"Pic"_s) + u"http://a.io)"_s << QString()
            << u"go ![Pic](http://a.io)"_s << 22 << 22;
    }

    void applyMarkers()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, expected);
        QFETCH(int, newAnchor);
        QFETCH(int, newPosition);

        const MarkerEdit edit = voxaly::markdown::applyMarkers(text, {anchor, position}, left, right);
        QCOMPARE(edit.text, expected);
        QCOMPARE(edit.selection.anchor, newAnchor);
        QCOMPARE(edit.selection.position, newPosition);
        // The span an editor replaces gives the same text.
        QCOMPARE(text.left(edit.start) + edit.replacement + text.mid(edit.start + edit.removedLength),
                 expected);
    }

    void selectSingleLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        const QString text = u"first\nsecond line\n\nlast"_s;
        QTest::newRow("first line") << text << 2 << 0 << 5;
        QTest::newRow("caret at the start of a line") << text << 6 << 6 << 17;
        QTest::newRow("caret at the end of a line") << text << 17 << 6 << 17;
        QTest::newRow("empty line") << text << 18 << 18 << 18;
        QTest::newRow("last line without a break") << text << 21 << 19 << 23;
        QTest::newRow("empty text") << QString() << 0 << 0 << 0;
        QTest::newRow("caret outside the text: the last line") << text << -3 << 19 << 23;
    }

    void selectSingleLine()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, start);
        QFETCH(int, end);
        const TextSelection line = voxaly::markdown::selectSingleLine(text, caret);
        QCOMPARE(line.anchor, start);
        QCOMPARE(line.position, end);
    }

    void withDefaultScheme_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare host") << u"example.com"_s << u"http://example.com"_s;
        QTest::newRow("www host") << u"www.example.com/a"_s << u"http://www.example.com/a"_s;
        QTest::newRow("http kept") << u"http://example.com"_s << u"http://example.com"_s;
        QTest::newRow("https kept") << u"https://www.example.com/x?y=1"_s
                                    << u"https://www.example.com/x?y=1"_s;
        QTest::newRow("address inside a text is a match") << u"see https://a.b"_s << u"see https://a.b"_s;
        QTest::newRow("scheme without a host gets the prefix") << u"https://"_s << u"http://https://"_s;
        QTest::newRow("other scheme gets the prefix") << u"ftp://host"_s << u"http://ftp://host"_s;
    }

    void withDefaultScheme()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(voxaly::markdown::withDefaultScheme(url), expected);
    }

    void openingText_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("summary, not trimmed") << u"  - milk \n"_s << u"Shop"_s << u"  - milk \n"_s;
        QTest::newRow("blank summary: title") << u" \n\t"_s << u" Shop "_s << u" Shop "_s;
        QTest::newRow("no summary: title") << QString() << u"Shop"_s << u"Shop"_s;
        QTest::newRow("neither") << QString() << QString() << QString();
    }

    void openingText()
    {
        QFETCH(QString, summary);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(voxaly::markdown::openingText(summary, title), expected);
    }
};

QTEST_APPLESS_MAIN(MarkerOperationTest)
#include "tst_marker_operation.moc"
