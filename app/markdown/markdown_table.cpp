#include "markdown_table.h"

#include <QRegularExpression>
#include <QStringView>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace voxaly::markdown {

namespace {

constexpr QStringView kPipe = u"&#124;";
constexpr QStringView kHyphen = u"&#45;";
constexpr QStringView kAmp = u"&amp;";
constexpr QStringView kLt = u"&lt;";
constexpr std::array<QStringView, 3> kBreaks{u"<br>", u"<br/>", u"<br />"};

bool startsWithBreak(QStringView text)
{
    return std::any_of(kBreaks.begin(), kBreaks.end(), [text](QStringView b) { return text.startsWith(b); });
}

// What follows "&lt;" when it stands for the "<" of a line break tag.
bool startsWithBreakTail(QStringView text)
{
    return std::any_of(kBreaks.begin(), kBreaks.end(),
                       [text](QStringView b) { return text.startsWith(b.mid(1)); });
}

// Whether @p text (what follows a "&") would make the reader turn that "&" and what follows into
// something else: one of the writer's own entities, "lt;br>" and the like, behind any number of
// "amp;". Such an "&" is written as "&amp;", which is what makes every escape below reversible;
// any other entity ("&#39;", "&amp;") came from elsewhere and is left as it is.
bool needsAmpEscape(QStringView text)
{
    while (text.startsWith(u"amp;"))
        text = text.mid(4);
    if (text.startsWith(kPipe.mid(1)) || text.startsWith(kHyphen.mid(1)))
        return true;
    return text.startsWith(u"lt;") && startsWithBreakTail(text.mid(3));
}

// The cells of one table line, split at its unescaped pipes, with GFM's optional leading and
// trailing pipe left out. "\\|" is a "|" inside a cell; other backslashes stay as written.
QStringList splitLine(const QString &line)
{
    QStringList pieces;
    QString piece;
    bool endsWithPipe = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        endsWithPipe = false;
        if (c == u'\\' && i + 1 < line.size()) {
            const QChar next = line.at(++i);
            if (next != u'|')
                piece += c;
            piece += next;
        } else if (c == u'|') {
            pieces.append(std::exchange(piece, QString()));
            endsWithPipe = true;
        } else {
            piece += c;
        }
    }
    pieces.append(piece);
    if (line.startsWith(u'|'))
        pieces.removeFirst();
    if (endsWithPipe && !pieces.isEmpty())
        pieces.removeLast();
    return pieces;
}

bool isSeparatorLine(const QString &line)
{
    static const QRegularExpression cell(u"^\\s*:?-+:?\\s*$"_s);
    if (!line.contains(u'|'))
        return false;
    const QStringList cells = splitLine(line);
    return !cells.isEmpty() &&
           std::all_of(cells.begin(), cells.end(), [](const QString &c) { return cell.match(c).hasMatch(); });
}

} // namespace

QString escapeCell(const QString &text)
{
    QString out;
    out.reserve(text.size());
    int hyphens = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'-') {
            // Every third hyphen of a run: only the separator holds "---", which is what readers
            // that skip every such line (earlier versions of this one) take it for.
            if (++hyphens == 3) {
                out += kHyphen;
                hyphens = 0;
            } else {
                out += c;
            }
            continue;
        }
        hyphens = 0;
        if (c == u'|') {
            out += kPipe;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += kBreaks[0];
        } else if (c == u'&' && needsAmpEscape(QStringView(text).mid(i + 1))) {
            out += kAmp;
        } else if (c == u'<' && startsWithBreak(QStringView(text).mid(i))) {
            out += kLt;
        } else {
            out += c;
        }
    }
    return out;
}

QString unescapeCell(const QString &written)
{
    QString out;
    out.reserve(written.size());
    const QStringView text(written);
    for (qsizetype i = 0; i < text.size();) {
        const QStringView rest = text.mid(i);
        if (rest.startsWith(u'&')) {
            if (rest.startsWith(kPipe)) {
                out += u'|';
                i += kPipe.size();
                continue;
            }
            if (rest.startsWith(kHyphen)) {
                out += u'-';
                i += kHyphen.size();
                continue;
            }
            if (rest.startsWith(kLt) && startsWithBreakTail(rest.mid(kLt.size()))) {
                out += u'<';
                i += kLt.size();
                continue;
            }
            if (rest.startsWith(kAmp) && needsAmpEscape(rest.mid(kAmp.size()))) {
                out += u'&';
                i += kAmp.size();
                continue;
            }
        } else if (rest.startsWith(u'<')) {
            const auto it = std::find_if(kBreaks.begin(), kBreaks.end(),
                                         [rest](QStringView b) { return rest.startsWith(b); });
            if (it != kBreaks.end()) {
                out += u'\n';
                i += it->size();
                continue;
            }
        }
        out += text.at(i);
        ++i;
    }
    return out;
}

QList<QStringList> convertMarkdownTableToTableData(const QString &markdown)
{
    QList<QStringList> rows;
    bool separatorSeen = false;
    const QStringList lines = markdown.trimmed().split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (!line.contains(u'|'))
            continue;
        // Only the first such line below the header separates; later ones are rows of dashes.
        if (!separatorSeen && !rows.isEmpty() && isSeparatorLine(line)) {
            separatorSeen = true;
            continue;
        }
        QStringList cells = splitLine(line);
        for (QString &cell : cells)
            cell = unescapeCell(cell.trimmed());
        rows.append(cells);
    }
    qsizetype columns = 0;
    for (const QStringList &row : std::as_const(rows))
        columns = std::max(columns, row.size());
    for (QStringList &row : rows) {
        while (row.size() < columns)
            row.append(QString());
    }
    return rows;
}

QString convertTableDataToMarkdown(const QList<QStringList> &rows)
{
    if (rows.isEmpty())
        return QString();
    QList<QStringList> written;
    written.reserve(rows.size());
    for (const QStringList &row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString &cell : row)
            cells.append(escapeCell(cell));
        written.append(cells);
    }
    const qsizetype columns = written.first().size();
    QList<qsizetype> widths(columns, 0);
    for (const QStringList &row : std::as_const(written)) {
        for (qsizetype c = 0; c < columns && c < row.size(); ++c)
            widths[c] = std::max(widths[c], row.at(c).size());
    }
    const auto line = [&widths](const QStringList &cells) -> QString {
        QStringList padded;
        padded.reserve(cells.size());
        for (qsizetype c = 0; c < cells.size(); ++c)
            padded.append(c < widths.size() ? cells.at(c).leftJustified(widths[c]) : cells.at(c));
        return u"| "_s + padded.join(u" | "_s) + u" |"_s;
    };
    QStringList separator;
    for (const qsizetype width : std::as_const(widths))
        separator.append(QString(std::max<qsizetype>(3, width), u'-'));

    QStringList lines;
    lines.reserve(written.size() + 1);
    lines.append(line(written.first()));
    lines.append(line(separator));
    for (qsizetype r = 1; r < written.size(); ++r)
        lines.append(line(written.at(r)));
    return lines.join(u'\n');
}

} // namespace voxaly::markdown
