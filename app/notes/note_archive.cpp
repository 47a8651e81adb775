/*
 * Writes and reads ustar archives held whole in memory. Each file becomes a 512-byte header, its
 * data and zero padding up to the next multiple of 512, and zero blocks close the archive. The
 * writer and the reader share the name rule and the checksum, so a name the writer refuses is
 * refused on reading too. The reader checks a header completely before it copies that file's data,
 * and any failure drops the files collected so far.
 */
#include "note_archive.h"

#include <QSet>

#include <cstring>

using namespace Qt::StringLiterals;

namespace voxaly::NoteArchive {

namespace {

constexpr int kBlock = 512;

// The value must be non-negative and fit in width - 1 octal digits, since just that many are
// copied. For example 0600 in a field of 8 becomes "0000600" and a NUL.
void putOctal(char *field, int width, qint64 value)
{
    // width - 1 digits and a NUL, as ustar writers do.
    const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
    std::memcpy(field, digits.constData(), size_t(width - 1));
    field[width - 1] = '\0';
}

// Takes leading spaces, then octal digits, then nothing but spaces and NULs, and fails when there
// is no digit at all. "0000644" followed by a NUL gives 420.
std::optional<qint64> readOctal(const char *field, int width)
{
    qint64 value = 0;
    int i = 0;
    while (i < width && field[i] == ' ')
        ++i;
    bool any = false;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        // Tested before multiplying by 8, so the value stays far below the qint64 limit even when
        // all 12 characters are digits.
        if (value > (qint64(1) << 50))
            return std::nullopt;
        value = value * 8 + (field[i] - '0');
        any = true;
    }
    for (; i < width; ++i)
        if (field[i] != ' ' && field[i] != '\0')
            return std::nullopt;
    if (!any)
        return std::nullopt;
    return value;
}

qint64 checksumOf(const char *header)
{
    qint64 sum = 0;
    // The checksum's own eight bytes, 148 to 155, count as spaces. The writer can therefore
    // compute the sum before the field is filled, and the reader gets the same sum afterwards.
    // Bytes are added unsigned, so names beyond ASCII do not lower it.
    for (int i = 0; i < kBlock; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    return sum;
}

QString fieldText(const char *field, int width)
{
    // A name that fills its field has no NUL after it, so the length is bounded by the width.
    return QString::fromUtf8(field, qstrnlen(field, uint(width)));
}

} // namespace

bool isPlainRelativeName(const QString &name)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'\\')
            return false;
    // Splitting also catches misplaced slashes: "/a", "a//b" and "a/" each yield an empty part and
    // are refused.
    const QStringList parts = name.split(u'/');
    for (const QString &part : parts)
        if (part.isEmpty() || part == u"."_s || part == u".."_s)
            return false;
    return true;
}

std::optional<QByteArray> write(const std::vector<File> &files)
{
    QByteArray out;
    for (const File &file : files) {
        if (!isPlainRelativeName(file.name))
            return std::nullopt;
        const QByteArray name = file.name.toUtf8();
        QByteArray prefix;
        QByteArray tail = name;
        // Lengths are counted in UTF-8 bytes here, not in characters. A name of 200 bytes whose
        // last '/' up to index 155 is at 120 gives a prefix of 120 bytes and a tail of 79; the
        // slash itself is not stored, and the reader puts it back.
        if (name.size() > 100) {
            // ustar splits a long name at a '/' into a prefix of up to 155 bytes.
            const qsizetype cut = name.lastIndexOf('/', 155);
            if (cut <= 0 || name.size() - cut - 1 > 100)
                return std::nullopt;
            prefix = name.left(cut);
            tail = name.mid(cut + 1);
        }
        char header[kBlock] = {};
        std::memcpy(header, tail.constData(), size_t(tail.size()));
        putOctal(header + 100, 8, 0600);
        putOctal(header + 108, 8, 0);
        putOctal(header + 116, 8, 0);
        putOctal(header + 124, 12, file.data.size());
        // A fixed time of zero makes the bytes depend on nothing but the files' names and
        // contents.
        putOctal(header + 136, 12, 0);
        header[156] = '0';
        std::memcpy(header + 257, "ustar", 6);
        std::memcpy(header + 263, "00", 2);
        std::memcpy(header + 345, prefix.constData(), size_t(prefix.size()));
        // Last of the fields, because the sum covers the others. Six digits and a NUL are written,
        // and the space completes the field.
        putOctal(header + 148, 7, checksumOf(header));
        header[155] = ' ';
        out.append(header, kBlock);
        out.append(file.data);
        // The outer remainder keeps a full block from being added when the size already fits: 1000
        // bytes get 24 of padding, 1024 get none.
        out.append(QByteArray((kBlock - file.data.size() % kBlock) % kBlock, '\0'));
    }
    out.append(QByteArray(2 * kBlock, '\0'));
    return out;
}

Read read(const QByteArray &archive, const Limits &limits)
{
    Read result;
    // Clears the files first, so a caller that gets an error never sees part of an archive.
    auto refuse = [&result](QString why) {
        result.files.clear();
        result.error = std::move(why);
        return result;
    };
    QSet<QString> names;
    qint64 total = 0;
    qsizetype at = 0;
    while (true) {
        if (archive.size() - at < kBlock)
            return refuse(u"The archive ends too early"_s);
        const char *header = archive.constData() + at;
        // One zero block ends the reading; it has to be recognised before the checksum test, which
        // an all-zero header would fail. Bytes after it are not looked at.
        if (std::all_of(header, header + kBlock, [](char c) { return c == '\0'; }))
            break;
        const auto stored = readOctal(header + 148, 8);
        if (!stored || *stored != checksumOf(header))
            return refuse(u"The archive is damaged"_s);
        if (std::memcmp(header + 257, "ustar", 5) != 0)
            return refuse(u"Not an archive of this program"_s);
        const char type = header[156];
        if (type != '0' && type != '\0')
            return refuse(u"The archive holds something other than plain files"_s);
        const QString prefix = fieldText(header + 345, 155);
        const QString tail = fieldText(header + 0, 100);
        const QString name = prefix.isEmpty() ? tail : prefix + u'/' + tail;
        if (!isPlainRelativeName(name))
            return refuse(u"The archive names a file outside its folder"_s);
        if (names.contains(name))
            return refuse(u"The archive holds a file twice"_s);
        const auto size = readOctal(header + 124, 12);
        if (!size || *size > limits.fileBytes)
            return refuse(u"A file in the archive is too large"_s);
        total += *size;
        // Both limits are tested before this file is copied and counted, so exactly limits.files
        // files are accepted and the next one is refused.
        if (total > limits.totalBytes || int(names.size()) >= limits.files)
            return refuse(u"The archive is too large"_s);
        at += kBlock;
        if (archive.size() - at < *size)
            return refuse(u"The archive ends too early"_s);
        result.files.push_back({name, archive.mid(at, *size)});
        names.insert(name);
        // Rounds up to whole blocks: a size of 1000 moves on by 1024. If the padding itself is cut
        // off, the position passes the end and the next round refuses the archive.
        at += (*size + kBlock - 1) / kBlock * kBlock;
    }
    return result;
}

} // namespace voxaly::NoteArchive
