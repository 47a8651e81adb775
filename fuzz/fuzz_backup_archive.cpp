// A backup archive as any file the user picks can be: what the reader takes must hold only
// plain relative names, each once, within the limits, and write back to an archive that reads
// the same; the notes in it go through the records' reader, which may refuse them but must not
// fail otherwise.

#include <QByteArray>
#include <QSet>

#include <cstdint>
#include <cstdlib>

#include "note_archive.h"
#include "transcript_model.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const NoteArchive::Limits limits{4096, 65536, 64};
    const NoteArchive::Read read = NoteArchive::read(input, limits);
    if (!read.error.isEmpty()) {
        if (!read.files.empty())
            std::abort();
        return 0;
    }
    QSet<QString> names;
    qint64 total = 0;
    for (const NoteArchive::File &file : read.files) {
        if (!NoteArchive::isPlainRelativeName(file.name) || names.contains(file.name) ||
            file.data.size() > limits.fileBytes)
            std::abort();
        names.insert(file.name);
        total += file.data.size();
        if (file.name == u"notes.json"_s) {
            try {
                const Json list = Json::parse(file.data.toStdString());
                if (list.is_array())
                    for (const Json &item : list)
                        (void)TranscriptModel::fromJson(item);
            } catch (const std::exception &) {
            }
        }
    }
    if (total > limits.totalBytes || int(read.files.size()) > limits.files)
        std::abort();
    // Names of a ustar prefix split may not always write back; those that do must read the same.
    if (const auto again = NoteArchive::write(read.files)) {
        const NoteArchive::Read back = NoteArchive::read(*again, limits);
        if (!back.error.isEmpty() || back.files.size() != read.files.size())
            std::abort();
        for (std::size_t i = 0; i < back.files.size(); ++i)
            if (back.files[i].name != read.files[i].name || back.files[i].data != read.files[i].data)
                std::abort();
    }
    return 0;
}
