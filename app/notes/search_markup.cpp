/*
 * Finds the words of a text that match a query and returns the text as escaped markup with those
 * words in bold. The constructor turns the query into folded terms, wordsOf() compares them with
 * each folded word of the text, and markRange() writes out a stretch from the positions found.
 * mark() covers the whole text, excerpt() a window near the first match.
 */
#include "search_markup.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

// As the index's tokenizer: letters, digits and marks make words, everything else parts them.
bool isWordChar(QChar c)
{
    // Marks count as part of a word, so an accent stored as its own character does not split it.
    return c.isLetterOrNumber() || c.isMark();
}

} // namespace

SearchMarkup::SearchMarkup(const QString &query)
{
    for (const QString &word : query.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts)) {
        QStringList parts;
        QString part;
        for (const QChar c : word) {
            if (isWordChar(c)) {
                part += c;
            } else if (!part.isEmpty()) {
                parts << part;
                part.clear();
            }
        }
        if (!part.isEmpty())
            parts << part;
        // The query "wi-fi" gives "wi" as a whole word and "fi" as a prefix: "fifth" then matches,
        // "wide" does not.
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QString folded = fold(parts[i]);
            // A part made only of marks folds to nothing, and an empty prefix would match every
            // word.
            if (!folded.isEmpty())
                m_terms.append(Term{folded, i == parts.size() - 1});
        }
    }
}

QString SearchMarkup::fold(const QString &text)
{
    // Decomposing splits "É" into "E" and its accent; the loop drops the accent and case folding
    // leaves "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!c.isMark())
            folded += c;
    }
    return folded.toCaseFolded();
}

std::vector<SearchMarkup::Word> SearchMarkup::wordsOf(const QString &text) const
{
    std::vector<Word> words;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        // Positions refer to the original text, since folding can change a word's length.
        Word word{i, i, false};
        while (word.end < text.size() && isWordChar(text[word.end]))
            ++word.end;
        const QString folded = fold(text.mid(word.begin, word.end - word.begin));
        for (const Term &term : m_terms) {
            if (term.prefix ? folded.startsWith(term.folded) : folded == term.folded) {
                word.matched = true;
                break;
            }
        }
        words.push_back(word);
        i = word.end;
    }
    return words;
}

QString SearchMarkup::markRange(const QString &text, const std::vector<Word> &words, qsizetype begin,
                                qsizetype end) const
{
    auto plain = [&text](qsizetype from, qsizetype to) {
        QString part = text.mid(from, to - from);
        // One line: a row shows the text on one line, whatever breaks it held.
        for (QChar &c : part) {
            if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
                c == QChar::ParagraphSeparator)
                c = u' ';
        }
        // Escaping comes after cutting, so positions count raw characters and no entity is cut in
        // half.
        return part.toHtmlEscaped();
    };
    QString marked;
    qsizetype at = begin;
    for (const Word &word : words) {
        if (!word.matched || word.end <= begin || word.begin >= end)
            continue;
        // A matched word that crosses an edge of the range is clipped, and only the part inside is
        // written.
        const qsizetype from = std::max(word.begin, begin);
        const qsizetype to = std::min(word.end, end);
        marked += plain(at, from) + u"<b>"_s + plain(from, to) + u"</b>"_s;
        at = to;
    }
    return marked + plain(at, end);
}

QString SearchMarkup::mark(const QString &text) const
{
    if (isEmpty())
        return {};
    return markRange(text, wordsOf(text), 0, text.size());
}

QString SearchMarkup::excerpt(const QString &text, int length) const
{
    if (isEmpty())
        return {};
    const std::vector<Word> words = wordsOf(text);
    const auto first = std::find_if(words.begin(), words.end(), [](const Word &w) { return w.matched; });
    if (first == words.end())
        return {};
    // A little of what comes before the match, so that it reads as a sentence.
    qsizetype begin = std::max<qsizetype>(0, first->begin - length / 4);
    // Start at a word, not within one.
    for (const Word &word : words) {
        // With length 120 and a match at 200, begin is first 170; a word spanning 165 to 172 moves
        // it back to 165.
        if (word.end > begin) {
            begin = std::min(word.begin, first->begin);
            break;
        }
    }
    // The length counts raw characters from the adjusted start; tags, escapes and ellipses come on
    // top, and the end may fall within a word.
    const qsizetype end = std::min<qsizetype>(text.size(), begin + length);
    QString marked = markRange(text, words, begin, end).simplified();
    if (begin > 0)
        marked.prepend(u"… "_s);
    if (end < text.size())
        marked.append(u" …"_s);
    return marked;
}

} // namespace voxaly
