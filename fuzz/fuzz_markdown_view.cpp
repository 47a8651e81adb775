// Any text through the Markdown view's conversion: no crash, no sanitizer report, and no tag in
// the rich text but the ones the view writes itself (raw HTML in a summary must stay text).
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "markdown_blocks.h"

namespace {

bool onlyOwnTags(const QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression allowed(
        QStringLiteral("^<(b|/b|s|/s|br|/span|/a|span style=\"font-size:1[25]px(; font-style:italic)?\"|a "
                       "href=\"[^\"<>]*\")>$"));
    for (const QRegularExpressionMatch &match : tag.globalMatch(html)) {
        if (!allowed.match(match.captured()).hasMatch())
            return false;
    }
    // A "<" that opens no tag would be a bare one: every "<" of the source is escaped.
    return html.count(u'<') == html.count(u'>');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString markdown = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const voxaly::markdown::Block &block : voxaly::markdown::parseBlocks(markdown)) {
        using voxaly::markdown::Block;
        if (block.kind == Block::Code || block.kind == Block::Image)
            continue; // plain text: code, an image's alternative text
        if (!onlyOwnTags(block.text))
            std::abort();
        for (const QStringList &row : block.cells) {
            for (const QString &cell : row) {
                if (!onlyOwnTags(cell))
                    std::abort();
            }
        }
    }
    return 0;
}
