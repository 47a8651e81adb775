#pragma once

#include <QProcess>

namespace voxaly::test {

/// Another process that holds the application database's write lock until released, as a
/// backup tool or a second program reading it might.
class DatabaseLock
{
public:
    DatabaseLock() = default;
    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;
    ~DatabaseLock() { release(); }

    /// True once the lock is held.
    bool lock();
    void release();

private:
    QProcess m_sqlite;
};

} // namespace voxaly::test
