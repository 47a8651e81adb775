#include "markdown_detectors.h"

#include <QRegularExpression>
#include <QStringList>

namespace voxaly::markdown {

bool isCheckBox(const QString &text)
{
    static const QRegularExpression task(QStringLiteral("- \\[.\\]"));
    return task.match(text).hasMatch();
}

bool isMarkdownTable(const QString &text)
{
    const QStringList lines = text.trimmed().split(u'\n');
    if (lines.size() < 3)
        return false;
    if (!lines[1].contains(u'|') || !lines[1].contains(u'-') || !lines[0].contains(u'|'))
        return false;
    const qsizetype pieces = lines[0].count(u'|') + 1;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        if (lines[i].count(u'|') + 1 != pieces)
            return false;
    }
    return true;
}

} // namespace voxaly::markdown
