/*
 * Picks the folder for the instance socket: XDG_RUNTIME_DIR when it is absolute and private,
 * otherwise a run folder under the cache location, which made creates or replaces. Both ways go
 * through isPrivate, so a path that is returned has passed it; an empty string means no folder
 * could be had.
 */
#include "runtime_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
// Does not follow a symbolic link at the end of the path, so a link standing in for the folder is
// seen as a link and fails the S_ISDIR tests.
bool lstatOf(const QString &path, struct stat &st)
{
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString made(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    const QString parent = QFileInfo(folder).absolutePath();
    struct stat st = {};
    // Whoever may write to the folder above could swap ours for theirs after the checks below.
    if (!QDir().mkpath(parent) || !lstatOf(parent, st) || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & S_IWOTH)) {
        qCWarning(lcCore).noquote() << "No private folder for the instance socket:" << parent
                                    << "is not the user's own";
        return {};
    }
    if (lstatOf(folder, st) && !RuntimeFolder::isPrivate(folder)) {
        // Another user may have made it, or put a socket of theirs in it: nothing in it is used.
        qCWarning(lcCore).noquote() << "Replacing" << folder << ": it is not private";
        const bool removed =
            S_ISDIR(st.st_mode) ? QDir(folder).removeRecursively() : ::unlink(native.constData()) == 0;
        if (!removed && S_ISDIR(st.st_mode))
            ::rmdir(native.constData());
    }
    // EEXIST is let through because a private folder from an earlier run is kept; the check below
    // decides on whatever stands there now.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcCore).noquote() << "Cannot make" << folder << ":" << std::strerror(errno);
        return {};
    }
    if (!RuntimeFolder::isPrivate(folder)) {
        qCWarning(lcCore).noquote() << "Not using" << folder << ": it could not be made private";
        return {};
    }
    return folder;
}
} // namespace

bool RuntimeFolder::isPrivate(const QString &folder)
{
    struct stat st = {};
    // The mask 077 covers the rights of group and others: 0700 leaves 0 and passes, 0750 leaves
    // 050 and does not.
    return lstatOf(folder, st) && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString RuntimeFolder::fallbackPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/run"_s;
}

QString RuntimeFolder::path()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (QDir::isAbsolutePath(runtime) && isPrivate(runtime))
            return QDir::cleanPath(runtime);
        qCInfo(lcCore).noquote() << "Not using XDG_RUNTIME_DIR" << runtime
                                 << ": it is not the user's private folder";
    }
    return made(fallbackPath());
}

} // namespace voxaly
