// Which focused programs count as terminal emulators, by the WM_CLASS they set: the copy
// keystroke is never sent to them, so a name missed here is a program interrupted.

#include <QTest>

#include "focused_window.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

// Each row pairs the two WM_CLASS names of a window with the expected verdict. The rows that
// expect false matter as much as the others: they keep the matching from growing so loose that
// ordinary programs are taken for terminals.
class TerminalEmulatorsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void byWmClass_data()
    {
        QTest::addColumn<QString>("instanceName");
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("terminal");
        // Terminals, with the names their current releases set.
        QTest::newRow("xterm") << u"xterm"_s << u"XTerm"_s << true;
        QTest::newRow("uxterm") << u"uxterm"_s << u"UXTerm"_s << true;
        QTest::newRow("gnome-terminal") << u"gnome-terminal-server"_s << u"Gnome-terminal"_s << true;
        QTest::newRow("konsole") << u"konsole"_s << u"konsole"_s << true;
        QTest::newRow("xfce4-terminal") << u"xfce4-terminal"_s << u"Xfce4-terminal"_s << true;
        QTest::newRow("kitty") << u"kitty"_s << u"kitty"_s << true;
        QTest::newRow("alacritty") << u"Alacritty"_s << u"Alacritty"_s << true;
        QTest::newRow("foot") << u"foot"_s << u"foot"_s << true;
        QTest::newRow("tilix") << u"tilix"_s << u"Tilix"_s << true;
        QTest::newRow("terminator") << u"terminator"_s << u"Terminator"_s << true;
        QTest::newRow("urxvt") << u"urxvt"_s << u"URxvt"_s << true;
        QTest::newRow("rxvt-unicode by its long name") << u"rxvt-unicode"_s << u"URxvt"_s << true;
        QTest::newRow("st") << u"st-256color"_s << u"st-256color"_s << true;
        // The instance name says nothing about a terminal here, so the class alone has to decide.
        QTest::newRow("st with its class only") << u"vim-session"_s << u"St"_s << true;
        QTest::newRow("wezterm") << u"org.wezfurlong.wezterm"_s << u"org.wezfurlong.wezterm"_s << true;
        QTest::newRow("mate-terminal") << u"mate-terminal"_s << u"Mate-terminal"_s << true;
        QTest::newRow("a terminal by its class, any instance name")
            << u"dropdown"_s << u"Gnome-terminal"_s << true;
        // Recognised by the word "terminal" in its names, without an entry of its own.
        QTest::newRow("an unlisted one named as a terminal")
            << u"cosmic-terminal"_s << u"Cosmic-Terminal"_s << true;
        // Programs where Ctrl+C copies, some with names close to a terminal's.
        QTest::newRow("text editor") << u"gedit"_s << u"Gedit"_s << false;
        QTest::newRow("browser") << u"Navigator"_s << u"firefox-esr"_s << false;
        QTest::newRow("code editor") << u"code"_s << u"Code"_s << false;
        QTest::newRow("office") << u"libreoffice"_s << u"libreoffice-writer"_s << false;
        // A name as short as "st" has to match as a whole, because "steam" begins with the same
        // two letters.
        QTest::newRow("st as a prefix only") << u"steam"_s << u"Steam"_s << false;
        // Both names contain "term" inside a longer word, so finding those letters somewhere is
        // not enough.
        QTest::newRow("term inside a word") << u"termination-report"_s << u"Determinant"_s << false;
        // A window that gives neither name counts as no terminal.
        QTest::newRow("no names") << QString() << QString() << false;
    }

    void byWmClass()
    {
        QFETCH(QString, instanceName);
        QFETCH(QString, className);
        QFETCH(bool, terminal);
        // The third member is false in every row, so the differences in the result come from the
        // two names alone.
        QCOMPARE(isTerminalEmulator(FocusedWindow{instanceName, className, false}), terminal);
    }
};

// The check works on plain strings, so no application object is created.
QTEST_APPLESS_MAIN(TerminalEmulatorsTest)
#include "tst_terminal_emulators.moc"
