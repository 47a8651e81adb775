/*
 * Turns plain note text into Markdown summaries and short titles by fixed rules, without any state
 * between calls. Both public renderers first cut the text into items with textItems() and return
 * an empty string when there are none. The format's kind then selects a list, table or prose
 * layout, and within tables and prose the identifier can select a special one. The helpers rely on
 * that early return and on items never being empty.
 */
#include "markdown_writer.h"

namespace devserver {

namespace {

// A run of up to 16 words stays whole; only longer ones are cut into pieces of 12, which avoids
// tiny leftovers: 17 words become 12 and 5.
constexpr std::size_t longRun = 16;
constexpr std::size_t piece = 12;
constexpr std::size_t sentencesPerParagraph = 3;
// Counted in bytes, so text with multi-byte characters gets fewer visible characters. The format's
// prefix is not included.
constexpr std::size_t titleLength = 60;

bool isSentenceEnd(std::string_view text, std::size_t i)
{
    const char c = text[i];
    if (c == '\n')
        return true;
    if (c != '.' && c != '!' && c != '?' && c != ';')
        return false;
    // "3.5" or "e.g" stay whole: an end mark counts only before white space or the end.
    return i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\t' || text[i + 1] == '\r' ||
           text[i + 1] == '\n';
}

std::string joinWords(const std::vector<std::string> &words, std::size_t from, std::size_t to)
{
    std::string joined;
    for (std::size_t i = from; i < to; ++i) {
        if (!joined.empty())
            joined.push_back(' ');
        joined += words[i];
    }
    return joined;
}

// Changes ASCII letters only; an item starting with a digit or a multi-byte character stays as it
// is.
void capitalise(std::string &item)
{
    if (!item.empty() && item.front() >= 'a' && item.front() <= 'z')
        item.front() = static_cast<char>(item.front() - 'a' + 'A');
}

// A pipe would end the cell and shift the columns, so "a|b" becomes "a/b".
std::string tableCell(std::string_view text)
{
    std::string cell(text);
    for (char &c : cell) {
        if (c == '|')
            c = '/';
    }
    return cell;
}

// Needs a non-empty item, because back() on an empty string is undefined. Usually the period is
// added, as textItems() has cut off the closing mark.
std::string sentence(const std::string &item)
{
    const char last = item.back();
    if (last == '.' || last == '!' || last == '?' || last == ':')
        return item;
    return item + ".";
}

// perParagraph must not be 0 when there is more than one item. Seven items at 3 give paragraphs of
// 3, 3 and 1; passing items.size() gives a single paragraph, since no later index is a multiple of
// it.
std::string paragraphs(const std::vector<std::string> &items, std::size_t perParagraph)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += (i % perParagraph == 0) ? "\n\n" : " ";
        text += sentence(items[i]);
    }
    return text;
}

std::string renderTable(const FormatDefinition &format, const std::vector<std::string> &items)
{
    std::string table;
    if (format.identifier == "glossary") {
        table = "| Term | Context |\n| --- | --- |\n";
        for (const auto &item : items) {
            // The first word becomes the term and the rest its context; a one-word item gets "-"
            // so that the cell is not blank.
            const auto words = splitWords(item);
            const std::string context =
                words.size() > 1 ? joinWords(words, 1, words.size()) : std::string("-");
            table += "| " + tableCell(words.front()) + " | " + tableCell(context) + " |\n";
        }
    } else {
        table = "| # | " + format.label + " |\n| --- | --- |\n";
        for (std::size_t i = 0; i < items.size(); ++i)
            table += "| " + std::to_string(i + 1) + " | " + tableCell(items[i]) + " |\n";
    }
    // Drops the newline after the last row; the header guarantees there is one.
    table.pop_back();
    return table;
}

std::string renderList(const FormatDefinition &format, const std::vector<std::string> &items,
                       std::string_view marker)
{
    std::string list = "### " + format.label + "\n";
    for (const auto &item : items)
        list += "\n" + std::string(marker) + item;
    return list;
}

std::string renderProse(const FormatDefinition &format, const std::vector<std::string> &items)
{
    if (format.identifier == "tldr")
        return paragraphs(items, items.size());
    if (format.identifier == "email-draft")
        return "Hi,\n\n" + paragraphs(items, sentencesPerParagraph) + "\n\nBest regards";
    if (format.identifier == "social-post")
        return paragraphs(items, items.size()) + "\n\n#voicenote";
    return paragraphs(items, sentencesPerParagraph);
}

} // namespace

std::vector<std::string> textItems(std::string_view text)
{
    std::vector<std::string> items;
    const auto addPiece = [&items](std::string_view part) {
        const auto words = splitWords(part);
        if (words.empty())
            return;
        // words is not empty here, so the step is at least 1 and the loop ends. 30 words give
        // items of 12, 12 and 6.
        const std::size_t step = words.size() > longRun ? piece : words.size();
        for (std::size_t from = 0; from < words.size(); from += step) {
            std::string item = joinWords(words, from, std::min(words.size(), from + step));
            capitalise(item);
            items.push_back(std::move(item));
        }
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isSentenceEnd(text, i)) {
            // The closing mark itself is left out. In "Wait... Go" only the third dot precedes a
            // blank, so the item is "Wait..".
            addPiece(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // Takes the text after the last end mark. If the text ends with a mark, start equals its size,
    // which substr allows, and the empty part is dropped.
    addPiece(text.substr(start));
    return items;
}

std::string renderSummary(const FormatDefinition &format, std::string_view text)
{
    const auto items = textItems(text);
    if (items.empty())
        return {};
    switch (format.kind) {
    case SummaryKind::Bullets:
        return renderList(format, items, "- ");
    case SummaryKind::Checklist:
        return renderList(format, items, "- [ ] ");
    case SummaryKind::Table:
        return renderTable(format, items);
    case SummaryKind::Prose:
        return renderProse(format, items);
    }
    return {};
}

std::string noteTitle(std::string_view text, const FormatDefinition *format)
{
    const auto items = textItems(text);
    if (items.empty())
        return {};
    std::string title;
    for (const auto &word : splitWords(items.front())) {
        // The first word is taken whatever its length, so a title is never cut inside a word; the
        // 1 counts the joining space.
        if (!title.empty() && title.size() + 1 + word.size() > titleLength)
            break;
        if (!title.empty())
            title.push_back(' ');
        title += word;
    }
    return format ? format->title + ": " + title : title;
}

} // namespace devserver
