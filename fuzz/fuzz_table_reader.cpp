// Reads the input as a note's Markdown table, writes the rows back and reads them again: the
// second reading must give the same rows. What writing legitimately changes is normalised
// first: a line break in a cell ("\r\n", "\r") comes back as "\n". Surrounding white space,
// which writing loses, is already gone: the first reading trims every cell, and a break decoded
// at a cell's edge is written as "<br>", so it stays. A table without any cell has no written
// form to compare.

#include <cstdint>
#include <cstdlib>

#include <QString>

#include "markdown_table.h"

using namespace voxaly::markdown;

namespace {

QList<QStringList> normalised(QList<QStringList> rows)
{
    for (QStringList &row : rows) {
        for (QString &cell : row) {
            cell.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            cell.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        }
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QStringList> rows = convertMarkdownTableToTableData(input);
    if (rows.isEmpty() || rows.first().isEmpty())
        return 0;
    const QString written = convertTableDataToMarkdown(rows);
    const QList<QStringList> again = convertMarkdownTableToTableData(written);
    if (again != normalised(rows))
        abort();
    // Written text reads back to itself: a second write changes nothing.
    if (convertTableDataToMarkdown(again) != convertTableDataToMarkdown(normalised(rows)))
        abort();
    return 0;
}
