#pragma once

#include <QString>
#include <QStringList>

namespace voxaly {

/// The words a search looks for, as the notes list marks them in what it shows: each word of
/// the query, split as the full-text index splits text, folded (case and accents aside). The
/// last part of each query word matches any word it begins; the others match whole words.
class SearchMarkup
{
public:
    explicit SearchMarkup(const QString &query = QString());

    bool isEmpty() const { return m_terms.isEmpty(); }

    /// @p text as styled text: everything escaped, the matched words in bold. Line breaks
    /// become spaces. Empty when nothing is looked for.
    QString mark(const QString &text) const;
    /// Up to about @p length characters of @p text around its first matched word, marked as
    /// mark() does; empty when no word of it matches.
    QString excerpt(const QString &text, int length) const;

    /// @p text folded as the index folds it: lower case, accents and other marks dropped.
    static QString fold(const QString &text);

private:
    struct Term
    {
        QString folded;
        bool prefix = false;
    };
    struct Word
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        bool matched = false;
    };
    std::vector<Word> wordsOf(const QString &text) const;
    QString markRange(const QString &text, const std::vector<Word> &words, qsizetype begin,
                      qsizetype end) const;

    QList<Term> m_terms;
};

} // namespace voxaly
