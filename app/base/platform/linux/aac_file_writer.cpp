#include "aac_file_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

using CreateWriter = AacFileWriter *(*)();

/// The folder of the library this code is in: the encoder library is built beside it.
QString ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

CreateWriter loadFactory()
{
    // Kept loaded for the rest of the run; the codec libraries load with it.
    static QLibrary *library = nullptr;
    static CreateWriter create = nullptr;
    if (create)
        return create;
    if (!library)
        library = new QLibrary(QDir(ownFolder()).filePath(u"voxaly_aac_encoder"_s));
    create = reinterpret_cast<CreateWriter>(library->resolve("voxaly_create_aac_file_writer"));
    if (!create)
        throw std::runtime_error("The AAC encoder could not be loaded: " +
                                 library->errorString().toStdString());
    return create;
}

} // namespace

std::unique_ptr<AacFileWriter> AacFileWriter::create()
{
    return std::unique_ptr<AacFileWriter>(loadFactory()());
}

} // namespace voxaly
