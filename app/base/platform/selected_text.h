#pragma once

#include <QCoroTask>
#include <QMimeData>
#include <QString>

#include <memory>

namespace voxaly {

/// The text selected in the frontmost application. Where the desktop keeps the selection apart
/// from the clipboard (the primary selection of X11, and of Wayland compositors that offer one)
/// it is read from there, with no keystroke and without touching the clipboard. Otherwise it is
/// taken through the clipboard by a simulated copy keystroke, never sent to a terminal, and the
/// clipboard's earlier content is kept so it is not lost to a copy that brought nothing or to a
/// summary that never arrived.
class SelectedText
{
public:
    QString text;

    /// Reads the primary selection when it belongs to the focused application. Otherwise, unless
    /// the focused application is a terminal or no keystroke can be sent, clears the clipboard,
    /// simulates the copy keystroke, waits 200 ms for the application to answer and reads the
    /// plain text; when nothing arrived the earlier content is put back.
    static QCoro::Task<SelectedText> capture();
    /// Puts the earlier content back when the clipboard still holds the captured text, i.e. no
    /// result and nothing the user copied since has replaced it. Nothing to do when the text
    /// came from the primary selection.
    void restoreIfUnchanged() const;

private:
    std::shared_ptr<QMimeData> m_previous;
};

} // namespace voxaly
