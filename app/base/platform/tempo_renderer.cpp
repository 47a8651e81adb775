#include "tempo_renderer.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

using CreateRenderer = TempoRenderer *(*)();

/// The folder of the library this code is in: the renderer library is built beside it.
QString ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

CreateRenderer loadFactory()
{
    // Renders run on worker threads: the first load must happen once. Kept loaded for the rest
    // of the run; the filter and codec libraries load with it.
    static std::mutex mutex;
    static QLibrary *library = nullptr;
    static CreateRenderer create = nullptr;
    const std::lock_guard lock(mutex);
    if (create)
        return create;
    if (!library)
        library = new QLibrary(QDir(ownFolder()).filePath(u"voxaly_tempo_renderer"_s));
    create = reinterpret_cast<CreateRenderer>(library->resolve("voxaly_create_tempo_renderer"));
    if (!create)
        throw std::runtime_error("The tempo renderer could not be loaded: " +
                                 library->errorString().toStdString());
    return create;
}

} // namespace

std::unique_ptr<TempoRenderer> TempoRenderer::create()
{
    return std::unique_ptr<TempoRenderer>(loadFactory()());
}

} // namespace voxaly
