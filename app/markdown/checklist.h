#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace voxaly::markdown {

/// A summary read line by line, with the ticked state of its task lines: the checklist view's
/// working copy.
class Checklist
{
public:
    /// Takes @p text as the working copy: split at line breaks, trailing white space (and a
    /// "\r") removed from every line; an empty text gives no lines.
    void setMarkdownData(const QString &text);
    /// Rebuilds the ticks from the lines, unless there is one for every line already.
    void syncStates();
    /// Flips the box of line @p index and rewrites its marker; false (and nothing changed) for
    /// an index outside the lists.
    bool toggleCheckbox(int index);
    bool isValidIndex(int index) const;

    /// The lines joined with "\n": what a toggle stores as the summary.
    QString markdownData() const { return m_lines.join(u'\n'); }
    const QStringList &lines() const { return m_lines; }
    const QList<bool> &states() const { return m_states; }
    bool isChecked(int index) const { return isValidIndex(index) && m_states[index]; }

    /// A line whose start, after its indentation, is a task marker ("-" or "*", a box).
    static bool isCheckboxLine(const QString &line);
    /// The line without its leading task marker and the white space after it.
    static QString labelOf(const QString &line);

private:
    QStringList m_lines;
    QList<bool> m_states;
};

} // namespace voxaly::markdown
