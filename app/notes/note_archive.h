#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace voxaly {

/// The backup archive: a POSIX tar (ustar) file of plain files, written and read here.
///
/// tar needs no library, any desktop's archive tool opens it, and the audio inside is already
/// compressed, so compressing the archive would buy little. The reader takes an archive as
/// outside input: only regular files with relative names made of plain parts, within the given
/// sizes, each name once; anything else (links, devices, folders, `..`, absolute names, a bad
/// checksum, a cut-off file) makes the whole archive unreadable.
namespace NoteArchive {

struct File
{
    QString name; ///< relative, parts separated by '/'
    QByteArray data;
};

struct Limits
{
    qint64 fileBytes = qint64(512) << 20;
    qint64 totalBytes = qint64(4) << 30;
    int files = 100000;
};

/// The archive holding @p files in their order; nothing when a name does not fit ustar's
/// 100 + 155 characters or is not a plain relative name.
std::optional<QByteArray> write(const std::vector<File> &files);

struct Read
{
    std::vector<File> files;
    QString error; ///< why the archive was refused; empty when files holds it all
};
Read read(const QByteArray &archive, const Limits &limits = {});

/// Whether @p name is relative and made of plain parts (no empty part, `.`, `..`, backslash
/// or control character), so that it cannot lead outside the folder it is joined to.
bool isPlainRelativeName(const QString &name);

} // namespace NoteArchive
} // namespace voxaly
