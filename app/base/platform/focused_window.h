#pragma once

#include <QString>

#include <optional>

namespace voxaly {

/// The top-level window that has the keyboard focus, named as the window system names its
/// program (X11 `WM_CLASS`).
struct FocusedWindow
{
    QString instanceName;
    QString className;
    /// Whether the last text selected anywhere (X11 `PRIMARY`) is held by this window's
    /// program, so that it is the text selected there and not in some window left earlier.
    bool holdsPrimarySelection = false;
};

/// The focused window, where the window system tells it (X11); nullopt elsewhere or when no
/// window has the focus.
std::optional<FocusedWindow> focusedWindow();

/// Whether @p window belongs to a terminal emulator, where Ctrl+C interrupts the running program
/// instead of copying. A program that is not known counts as no terminal.
bool isTerminalEmulator(const FocusedWindow &window);

} // namespace voxaly
