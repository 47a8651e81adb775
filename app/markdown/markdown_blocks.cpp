#include "markdown_blocks.h"

#include <QRegularExpression>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace voxaly::markdown {

namespace {

// Containers nested deeper than this are shown as their plain text: a hostile summary of
// thousands of nested quotes must not exhaust the stack.
constexpr int kMaxNesting = 48;

bool isType(cmark_node *node, const char *name)
{
    const char *type = cmark_node_get_type_string(node);
    return type && std::strcmp(type, name) == 0;
}

QString literalOf(cmark_node *node)
{
    const char *literal = cmark_node_get_literal(node);
    return literal ? QString::fromUtf8(literal) : QString();
}

bool isLineBreakTag(const QString &html)
{
    static const QRegularExpression br(QStringLiteral("^<br\\s*/?>$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return br.match(html.trimmed()).hasMatch();
}

/// The text a subtree holds, without markup (alternative texts, over-deep content).
QString plainTextOf(cmark_node *root)
{
    QString text;
    cmark_iter *iter = cmark_iter_new(root);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node *node = cmark_iter_get_node(iter);
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK:
            text += literalOf(node);
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            text += u'\n';
            break;
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_HEADING:
            if (!text.isEmpty() && !text.endsWith(u'\n'))
                text += u'\n';
            break;
        default:
            break;
        }
    }
    cmark_iter_free(iter);
    return text;
}

class Walker
{
public:
    QList<Block> blocks;

    void walkChildren(cmark_node *parent, int depth, bool quoted, int nesting)
    {
        for (cmark_node *child = cmark_node_first_child(parent); child; child = cmark_node_next(child))
            walk(child, depth, quoted, nesting);
    }

private:
    void walk(cmark_node *node, int depth, bool quoted, int nesting)
    {
        if (nesting > kMaxNesting) {
            Block block;
            block.kind = quoted ? Block::Quote : Block::Paragraph;
            block.depth = depth;
            block.text = escapeRichText(plainTextOf(node)).replace(u'\n', QStringLiteral("<br>"));
            blocks.append(block);
            return;
        }
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
            inlines(node, quoted ? Block::Quote : Block::Paragraph, depth);
            return;
        case CMARK_NODE_HEADING: {
            Block block;
            block.kind = quoted ? Block::Quote : Block::Heading;
            block.level = cmark_node_get_heading_level(node);
            block.depth = depth;
            block.text = inlineHtml(node);
            blocks.append(block);
            return;
        }
        case CMARK_NODE_CODE_BLOCK: {
            Block block;
            block.kind = Block::Code;
            block.depth = depth;
            block.text = literalOf(node);
            if (block.text.endsWith(u'\n'))
                block.text.chop(1);
            blocks.append(block);
            return;
        }
        case CMARK_NODE_HTML_BLOCK: {
            // Shown as the text it is, never interpreted.
            Block block;
            block.kind = quoted ? Block::Quote : Block::Paragraph;
            block.depth = depth;
            QString literal = literalOf(node);
            while (literal.endsWith(u'\n'))
                literal.chop(1);
            block.text = escapeRichText(literal).replace(u'\n', QStringLiteral("<br>"));
            blocks.append(block);
            return;
        }
        case CMARK_NODE_THEMATIC_BREAK: {
            Block block;
            block.kind = Block::Rule;
            block.depth = depth;
            blocks.append(block);
            return;
        }
        case CMARK_NODE_BLOCK_QUOTE:
            walkChildren(node, depth, true, nesting + 1);
            return;
        case CMARK_NODE_LIST:
            for (cmark_node *item = cmark_node_first_child(node); item; item = cmark_node_next(item))
                listItem(item, depth + 1, quoted, nesting + 1);
            return;
        default:
            break;
        }
        if (isType(node, "table"))
            table(node, depth);
        else
            walkChildren(node, depth, quoted, nesting + 1);
    }

    void listItem(cmark_node *item, int depth, bool quoted, int nesting)
    {
        Block bullet;
        bullet.kind = Block::ListItem;
        bullet.depth = depth;
        bullet.task = isType(item, "tasklist");
        bullet.checked = bullet.task && cmark_gfm_extensions_get_tasklist_item_checked(item);
        cmark_node *first = cmark_node_first_child(item);
        if (first && cmark_node_get_type(first) == CMARK_NODE_PARAGRAPH) {
            const qsizetype at = blocks.size();
            inlines(first, Block::Paragraph, depth);
            if (at < blocks.size() && blocks[at].kind == Block::Paragraph) {
                bullet.text = blocks[at].text;
                blocks[at] = bullet;
            } else {
                blocks.insert(at, bullet);
            }
            first = cmark_node_next(first);
        } else {
            blocks.append(bullet);
        }
        for (cmark_node *child = first; child; child = cmark_node_next(child))
            walk(child, depth, quoted, nesting);
    }

    void table(cmark_node *node, int depth)
    {
        Block block;
        block.kind = Block::Table;
        block.depth = depth;
        for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
            QStringList cells;
            for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell))
                cells.append(inlineHtml(cell));
            block.cells.append(cells);
        }
        blocks.append(block);
    }

    /// The inline content of @p node as rich text; images inside it become blocks of their own
    /// between the pieces of text around them.
    void inlines(cmark_node *node, Block::Kind kind, int depth)
    {
        QString html;
        const auto flush = [&] {
            if (html.isEmpty())
                return;
            Block block;
            block.kind = kind;
            block.depth = depth;
            // A line break next to an image would leave an empty line behind.
            while (html.startsWith(QStringLiteral("<br>")))
                html.remove(0, 4);
            while (html.endsWith(QStringLiteral("<br>")))
                html.chop(4);
            block.text = html;
            if (!html.isEmpty())
                blocks.append(block);
            html.clear();
        };
        appendInlines(node, html, [&](cmark_node *image) {
            flush();
            Block block;
            block.kind = Block::Image;
            block.depth = depth;
            const char *url = cmark_node_get_url(image);
            block.url = url ? QString::fromUtf8(url) : QString();
            block.text = plainTextOf(image);
            blocks.append(block);
        });
        flush();
    }

    static QString inlineHtml(cmark_node *node)
    {
        QString html;
        appendInlines(node, html, [&html](cmark_node *image) { html += escapeRichText(plainTextOf(image)); });
        return html;
    }

    template<typename OnImage> static void appendInlines(cmark_node *root, QString &html, OnImage onImage)
    {
        cmark_iter *iter = cmark_iter_new(root);
        for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
            cmark_node *node = cmark_iter_get_node(iter);
            if (node == root)
                continue;
            const bool enter = event == CMARK_EVENT_ENTER;
            switch (cmark_node_get_type(node)) {
            case CMARK_NODE_TEXT:
                html += escapeRichText(literalOf(node));
                break;
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_LINEBREAK:
                html += QStringLiteral("<br>");
                break;
            case CMARK_NODE_CODE:
                html += QStringLiteral("<span style=\"font-size:12px\">") + escapeRichText(literalOf(node)) +
                        QStringLiteral("</span>");
                break;
            case CMARK_NODE_HTML_INLINE: {
                const QString literal = literalOf(node);
                html += isLineBreakTag(literal) ? QStringLiteral("<br>") : escapeRichText(literal);
                break;
            }
            case CMARK_NODE_EMPH:
                html += enter ? QStringLiteral("<span style=\"font-size:15px; font-style:italic\">")
                              : QStringLiteral("</span>");
                break;
            case CMARK_NODE_STRONG:
                html += enter ? QStringLiteral("<b>") : QStringLiteral("</b>");
                break;
            case CMARK_NODE_LINK:
                if (enter) {
                    const char *url = cmark_node_get_url(node);
                    html += QStringLiteral("<a href=\"") + escapeRichText(QString::fromUtf8(url ? url : "")) +
                            QStringLiteral("\">");
                } else {
                    html += QStringLiteral("</a>");
                }
                break;
            case CMARK_NODE_IMAGE:
                if (enter) {
                    onImage(node);
                    // Its children are the alternative text, already taken.
                    cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
                }
                break;
            default:
                if (isType(node, "strikethrough"))
                    html += enter ? QStringLiteral("<s>") : QStringLiteral("</s>");
                else if (enter && cmark_node_get_type(node) != CMARK_NODE_PARAGRAPH &&
                         !cmark_node_first_child(node))
                    html += escapeRichText(literalOf(node));
                break;
            }
        }
        cmark_iter_free(iter);
    }
};

void attachExtensions(cmark_parser *parser)
{
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    for (const char *name : {"table", "strikethrough", "autolink", "tasklist"}) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    }
}

} // namespace

QString escapeRichText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        case u'<':
            escaped += QStringLiteral("&lt;");
            break;
        case u'>':
            escaped += QStringLiteral("&gt;");
            break;
        case u'"':
            escaped += QStringLiteral("&quot;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QList<Block> parseBlocks(const QString &markdown)
{
    const QByteArray utf8 = markdown.toUtf8();
    std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(cmark_parser_new(CMARK_OPT_DEFAULT),
                                                                       cmark_parser_free);
    attachExtensions(parser.get());
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    std::unique_ptr<cmark_node, decltype(&cmark_node_free)> document(cmark_parser_finish(parser.get()),
                                                                     cmark_node_free);
    Walker walker;
    if (document)
        walker.walkChildren(document.get(), 0, false, 0);
    return walker.blocks;
}

} // namespace voxaly::markdown
