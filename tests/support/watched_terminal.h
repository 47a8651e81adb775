#pragma once

// A real xterm on the test desktop running a program that notices an interrupt: it prints one
// line, then writes "INT" to a record file for each SIGINT and "GOT <line>" for each line typed
// into it. Ctrl+C sent to the window by mistake shows in the record.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "x11_driver.h"

namespace voxaly::test {

class WatchedTerminal
{
public:
    /// xterm's own font, whose cells are 6 by 13 pixels inside a 2-pixel border.
    static constexpr int kCellWidth = 6;
    static constexpr int kCellHeight = 13;
    static constexpr int kBorder = 2;

    ~WatchedTerminal();

    /// Starts xterm with @p firstLine printed on its first row and waits until the program
    /// runs and the window has the focus.
    bool start(const QString &firstLine);

    X11Driver::WindowId window() const { return m_window; }

    /// Double-clicks the word in column @p column of the first row (xterm selects the word).
    bool doubleClickWord(int column);
    /// Triple-clicks the first row (xterm selects the line).
    bool tripleClickFirstLine();
    /// Gives the window the focus again and waits until it has it.
    bool focus();

    /// Gives the window the focus and types @p line and Return into it, as a user would; true
    /// once a line has reached the program in it.
    bool typeLine(const QString &line);

    /// What the program recorded so far, one entry a line.
    QStringList record() const;

private:
    bool clickFirstRow(int column, int times);

    QTemporaryDir m_dir;
    QProcess m_process;
    X11Driver::WindowId m_window = 0;
};

} // namespace voxaly::test
