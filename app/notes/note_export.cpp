/*
 * Builds the Markdown text and the file name for exporting a note, the text from the parts the
 * note has, the name from a cleaned title that is numbered until the caller's set does not hold
 * it.
 */
#include "note_export.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace voxaly::NoteExport {

QString markdownOf(const TranscriptModel &note)
{
    QString out = u"# "_s + (note.title.isEmpty() ? u"Note"_s : note.title) + u"\n\n"_s;
    if (note.createdAt && note.createdAt->isValid())
        out += note.createdAt->dateTime().toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s) + u"\n\n"_s;
    if (note.summary && !note.summary->trimmed().isEmpty())
        out += u"## Summary\n\n"_s + note.summary->trimmed() + u"\n\n"_s;
    if (note.text && !note.text->trimmed().isEmpty())
        out += u"## Transcript\n\n"_s + note.text->trimmed() + u"\n"_s;
    return out;
}

QString uniqueFileName(const QString &title, const QString &extension, QSet<QString> &taken)
{
    QString base;
    for (const QChar c : title) {
        // Format characters, such as the zero-width and text direction marks, are invisible but
        // would still make two names differ.
        const bool unsafe = c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'/' || c == u'\\' ||
                            c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
                            c == u'|' || c.category() == QChar::Other_Format;
        base += unsafe ? QChar(u' ') : c;
    }
    base = base.simplified();
    // Dots and spaces go in one loop because removing one can bare the other: ". .a" becomes "a".
    while (base.startsWith(u'.') || base.startsWith(u' '))
        base.remove(0, 1);
    while (base.endsWith(u'.') || base.endsWith(u' '))
        base.chop(1);
    // Well below the 255 bytes of a name, room left for " (n)" and the extension.
    while (base.toUtf8().size() > 120)
        base.chop(base.size() >= 2 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
    if (base.isEmpty())
        base = u"Note"_s;
    QString name = base + extension;
    // Titles "A", "a" and "A" with ".md" give "A.md", "a (2).md" and "A (3).md", since the
    // case-folded name is what is compared and stored.
    for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
        name = base + u" ("_s + QString::number(n) + u')' + extension;
    taken.insert(name.toCaseFolded());
    return name;
}

} // namespace voxaly::NoteExport
