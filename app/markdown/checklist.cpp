#include "checklist.h"

#include <QRegularExpression>

namespace voxaly::markdown {

namespace {

QString withoutIndentation(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace())
        ++i;
    return line.mid(i);
}

QString withoutTrailingSpace(const QString &line)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1].isSpace())
        --end;
    return line.left(end);
}

} // namespace

void Checklist::setMarkdownData(const QString &text)
{
    m_lines.clear();
    if (!text.isEmpty()) {
        const QStringList lines = text.split(u'\n');
        m_lines.reserve(lines.size());
        for (const QString &line : lines)
            m_lines.append(withoutTrailingSpace(line));
    }
    syncStates();
}

void Checklist::syncStates()
{
    if (m_states.size() == m_lines.size())
        return;
    m_states.clear();
    m_states.reserve(m_lines.size());
    for (const QString &line : std::as_const(m_lines)) {
        const QString start = withoutIndentation(line);
        m_states.append(start.startsWith(QStringLiteral("- [x]")) ||
                        start.startsWith(QStringLiteral("* [x]")));
    }
}

bool Checklist::isValidIndex(int index) const
{
    return index >= 0 && index < m_lines.size() && index < m_states.size();
}

bool Checklist::toggleCheckbox(int index)
{
    syncStates();
    if (!isValidIndex(index))
        return false;
    const bool checked = !m_states[index];
    m_states[index] = checked;
    const QString bullet =
        withoutIndentation(m_lines[index]).startsWith(u'*') ? QStringLiteral("*") : QStringLiteral("-");
    static const QRegularExpression marker(QStringLiteral("[-*]\\s*\\[[ xX]\\]"));
    const QRegularExpressionMatch match = marker.match(m_lines[index]);
    if (match.hasMatch()) {
        m_lines[index].replace(match.capturedStart(), match.capturedLength(),
                               bullet + (checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]")));
    }
    return true;
}

bool Checklist::isCheckboxLine(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*[-*]\\s*\\[[ xX]\\]"));
    return pattern.match(withoutIndentation(line)).hasMatch();
}

QString Checklist::labelOf(const QString &line)
{
    static const QRegularExpression marker(QStringLiteral("^\\s*[-*]\\s*\\[[ xX]\\]\\s*"));
    QString label = line;
    return label.replace(marker, QString());
}

} // namespace voxaly::markdown
