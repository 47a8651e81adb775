#pragma once

#include <QSqlDatabase>
#include <QString>

#include <stdexcept>

namespace voxaly {

/// The database cannot be used: its file cannot be opened or is not a database.
class StorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The one SQLite database of the application (preferences and notes), in WAL mode.
class Storage
{
public:
    /// The open connection on the calling (UI) thread; opened and migrated on first use.
    static QSqlDatabase database();
    /// Opens the database on the calling (UI) thread and reads it once. Throws StorageError
    /// naming the file and the reason when it cannot be used.
    static void open();
    /// A connection of the calling worker thread, opened on first use and closed when the
    /// thread ends. It waits at most @p busyTimeoutMs for another writer's lock, so that a busy
    /// database is reported to the caller instead of stalling it.
    static QSqlDatabase threadDatabase(int busyTimeoutMs);
    /// Where the database file lives; tests point this at a temporary folder through XDG_DATA_HOME.
    static QString databasePath();
    /// The folder that holds the database and the files kept beside it.
    /// Creates @p folder when missing and makes it its owner's alone (0700): notes and
    /// recordings are private whatever the desktop's umask. False when it cannot be made.
    static bool makePrivateFolder(const QString &folder);
    static QString dataFolder();
    /// Closes the connection, so that the next use opens the file again; worker connections
    /// reopen on their next use. For tests.
    static void close();
};

} // namespace voxaly
