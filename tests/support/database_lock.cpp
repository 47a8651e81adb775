/*
 * Locks the database from a sqlite3 shell run as a child process, whose open input keeps the
 * exclusive transaction alive from lock() until release() commits it.
 */
#include "database_lock.h"

#include "storage.h"

namespace voxaly::test {

bool DatabaseLock::lock()
{
    m_sqlite.setProgram(QStringLiteral("sqlite3"));
    m_sqlite.setArguments({Storage::databasePath()});
    m_sqlite.start();
    if (!m_sqlite.waitForStarted())
        return false;
    m_sqlite.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
    while (!m_sqlite.readAllStandardOutput().contains("locked")) {
        if (!m_sqlite.waitForReadyRead(10000))
            return false;
    }
    return true;
}

void DatabaseLock::release()
{
    // The destructor calls release() again, so an ended process is left alone.
    if (m_sqlite.state() == QProcess::NotRunning)
        return;
    m_sqlite.write("COMMIT;\n.quit\n");
    m_sqlite.closeWriteChannel();
    m_sqlite.waitForFinished(10000);
}

} // namespace voxaly::test
