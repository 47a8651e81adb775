// The selected text as the summary shortcuts take it, from real programs on the test desktop's
// X server: a program running in xterm that notices an interrupt, and a GTK entry (zenity).
// Run inside scripts/with-testenv.sh.

#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QCoroTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "child_process.h"
#include "focused_window.h"
#include "selected_text.h"
#include "system_steps.h"
#include "watched_terminal.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using namespace voxaly;
using voxaly::test::runTool;
using voxaly::test::waitUntil;
using voxaly::test::WatchedTerminal;
using voxaly::test::X11Driver;

namespace {
const QString kUsersOwn = u"the user's own clipboard"_s;
const QString kEntryText = u"Buy milk and call the plumber"_s;
const QString kOlderSelection = u"text selected earlier in another window"_s;

} // namespace

class SelectedTextTest : public QObject
{
    Q_OBJECT

    // Another program (xclip) takes the primary selection, as the window where the user
    // selected last; it keeps it until a selection is made elsewhere.
    void selectElsewhere()
    {
        m_elsewhere.start(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, u"primary"_s, u"-i"_s});
        QVERIFY(m_elsewhere.waitForStarted());
        voxaly::test::endWithTheTest(m_elsewhere);
        m_elsewhere.write(kOlderSelection.toUtf8());
        m_elsewhere.closeWriteChannel();
        QVERIFY(waitUntil(
            [] { return QGuiApplication::clipboard()->text(QClipboard::Selection) == kOlderSelection; }));
    }

    QProcess m_elsewhere;

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        QVERIFY(QGuiApplication::clipboard()->supportsSelection());
        QVERIFY2(X11Driver::missingTools().isEmpty(), qPrintable(X11Driver::missingTools().join(u' ')));
    }

    void init() { QGuiApplication::clipboard()->setText(kUsersOwn); }

    void cleanup()
    {
        m_elsewhere.kill();
        m_elsewhere.waitForFinished();
    }

    void focusedWindowIsNamed()
    {
        WatchedTerminal terminal;
        QVERIFY(terminal.start(u"PELICAN harbour lights"_s));
        selectElsewhere();
        std::optional<FocusedWindow> focused = focusedWindow();
        QVERIFY(focused);
        QCOMPARE(focused->instanceName, u"xterm"_s);
        QCOMPARE(focused->className, u"XTerm"_s);
        QVERIFY(!focused->holdsPrimarySelection);
        QVERIFY(terminal.doubleClickWord(1));
        QVERIFY(waitUntil([] { return focusedWindow() && focusedWindow()->holdsPrimarySelection; }));
    }

    // Nothing is ever typed into the terminal: its program gets no interrupt and the clipboard
    // is not touched, whether or not it has a selection.
    void inTerminal_data()
    {
        QTest::addColumn<int>("clicks"); // on the first row: 0 none, 2 a word, 3 the line
        QTest::addColumn<QString>("expected");
        QTest::newRow("a word double-clicked") << 2 << u"harbour"_s;
        QTest::newRow("the line triple-clicked") << 3 << u"PELICAN harbour lights"_s;
        QTest::newRow("nothing selected there, older text selected elsewhere") << 0 << QString();
    }

    void inTerminal()
    {
        QFETCH(int, clicks);
        QFETCH(QString, expected);
        WatchedTerminal terminal;
        QVERIFY(terminal.start(u"PELICAN harbour lights"_s));
        selectElsewhere();
        if (clicks == 2)
            QVERIFY(terminal.doubleClickWord(9));
        else if (clicks == 3)
            QVERIFY(terminal.tripleClickFirstLine());
        if (clicks != 0) {
            // The terminal owns the selection once the button is up.
            QVERIFY(waitUntil(
                [] { return QGuiApplication::clipboard()->text(QClipboard::Selection) != kOlderSelection; }));
        }
        QSignalSpy clipboardChanges(QGuiApplication::clipboard(), &QClipboard::dataChanged);

        const SelectedText selection = voxaly::test::captureSelectedText();
        // A line typed now reaches the program after anything the capture sent.
        QVERIFY(terminal.typeLine(u"after"_s));
        QVERIFY(waitUntil([&] { return terminal.record().contains(u"GOT after"_s); }));
        QCOMPARE(terminal.record(), QStringList{u"GOT after"_s});
        QCOMPARE(selection.text.trimmed(), expected);
        selection.restoreIfUnchanged();
        QCOMPARE(clipboardChanges.count(), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), kUsersOwn);

        // And the program does notice an interrupt.
        QVERIFY(X11Driver::key(u"ctrl+c"_s));
        QVERIFY(waitUntil([&] { return terminal.record().contains(u"INT"_s); }));
    }

    // A program that keeps its selection out of primary (a Qt field selected from code): the
    // copy keystroke brings it, not the older text that primary still holds, and the clipboard
    // is the user's again once the selection is sent.
    void programWithoutPrimarySelection()
    {
        selectElsewhere();
        QLineEdit field;
        field.setText(kEntryText);
        field.show();
        field.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&field, 30000));
        field.selectAll();
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), kOlderSelection);

        const SelectedText selection = voxaly::test::captureSelectedText();
        QCOMPARE(selection.text, kEntryText);
        QCOMPARE(QGuiApplication::clipboard()->text(), kEntryText);
        selection.restoreIfUnchanged();
        QCOMPARE(QGuiApplication::clipboard()->text(), kUsersOwn);
    }

    // A GTK program that is no terminal: its selection is read from the primary selection;
    // with none of its own the copy keystroke is tried, and an older selection made elsewhere is
    // never taken for it.
    void inGtkEntry_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("clipboardTouched");
        QTest::newRow("all selected with the keyboard") << u"ctrl+a"_s << kEntryText << false;
        QTest::newRow("nothing selected there, older text selected elsewhere")
            << u"End"_s << QString() << true;
    }

    void inGtkEntry()
    {
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(bool, clipboardTouched);
        QProcess entry;
        entry.start(u"zenity"_s,
                    {u"--entry"_s, u"--title=entry under test"_s, u"--entry-text="_s + kEntryText});
        QVERIFY(entry.waitForStarted());
        voxaly::test::endWithTheTest(entry);
        auto stop = qScopeGuard([&] {
            entry.kill();
            entry.waitForFinished();
        });
        X11Driver::WindowId window = 0;
        QVERIFY(waitUntil(
            [&] {
                window = X11Driver::windowsOf(entry.processId(), u"entry under test"_s).value(0);
                return window != 0 && X11Driver::isViewable(window);
            },
            30000));
        X11Driver::activate(window);
        QVERIFY(waitUntil([&] { return X11Driver::activeWindow() == window; }));
        // GTK selects an entry's text when it gets the focus; the selection made elsewhere has
        // to come after that.
        QVERIFY(waitUntil(
            [] { return QGuiApplication::clipboard()->text(QClipboard::Selection) == kEntryText; }));
        selectElsewhere();
        QVERIFY(X11Driver::key(keys));
        if (!expected.isEmpty()) {
            QVERIFY(waitUntil(
                [] { return QGuiApplication::clipboard()->text(QClipboard::Selection) == kEntryText; }));
        }
        QSignalSpy clipboardChanges(QGuiApplication::clipboard(), &QClipboard::dataChanged);

        const SelectedText selection = voxaly::test::captureSelectedText();
        QCOMPARE(selection.text, expected);
        selection.restoreIfUnchanged();
        QCOMPARE(clipboardChanges.count() > 0, clipboardTouched);
        QCOMPARE(QGuiApplication::clipboard()->text(), kUsersOwn);
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection),
                 expected.isEmpty() ? kOlderSelection : expected);
    }
};

QTEST_MAIN(SelectedTextTest)
#include "tst_selected_text.moc"
