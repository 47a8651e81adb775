#pragma once

#include <QCoroTask>
#include <QMimeData>
#include <QString>

#include <memory>

namespace voxaly {

/// The text selected in the frontmost application, taken through the clipboard by a simulated
/// copy keystroke. The clipboard's earlier content is kept so it is not lost to a copy that
/// brought nothing or to a summary that never arrived.
class SelectedText
{
public:
    QString text;

    /// Clears the clipboard, simulates the copy keystroke, waits 200 ms for the application to
    /// answer and reads the plain text. When nothing arrived the earlier content is put back.
    static QCoro::Task<SelectedText> capture();
    /// Puts the earlier content back when the clipboard still holds the captured text, i.e. no
    /// result and nothing the user copied since has replaced it.
    void restoreIfUnchanged() const;

private:
    std::shared_ptr<QMimeData> m_previous;
};

} // namespace voxaly
