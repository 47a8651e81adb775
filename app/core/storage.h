#pragma once

#include <QSqlDatabase>
#include <QString>

namespace voxaly {

/// The one SQLite database of the application (preferences and notes), in WAL mode.
class Storage
{
public:
    /// The open connection on the calling (UI) thread; opened and migrated on first use.
    static QSqlDatabase database();
    /// Where the database file lives; tests point this at a temporary folder through XDG_DATA_HOME.
    static QString databasePath();
    /// Closes the connection, so that the next use opens the file again; for tests.
    static void close();
};

} // namespace voxaly
