// Where the socket that a second start and the remote control reach the running instance through
// lives: in the user's own runtime folder when it is private, otherwise in a private folder of
// the application's, never in the shared temporary folder. A folder that is not private is
// replaced, not used; another user can reach neither. Real folders and real local sockets.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime_folder.h"
#include "single_instance.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {
constexpr uid_t kOtherUser = 65534; // nobody

enum class Folder {
    Missing,
    Private,    // a folder of ours, 0700
    OpenToAll,  // a folder of ours, 0777, with a file planted in it
    OtherUsers, // owned by another user, 0700
    Symlink,    // a symbolic link to a shared folder
};

struct Stat
{
    bool ok = false;
    struct stat st = {};
};

Stat lstatOf(const QString &path)
{
    Stat s;
    s.ok = ::lstat(QFile::encodeName(path).constData(), &s.st) == 0;
    return s;
}

bool make(const QString &path, Folder kind, const QString &shared)
{
    const QByteArray native = QFile::encodeName(path);
    if (kind == Folder::Missing)
        return !QFileInfo::exists(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    if (kind == Folder::Symlink)
        return ::symlink(QFile::encodeName(shared).constData(), native.constData()) == 0;
    if (::mkdir(native.constData(), 0700) != 0)
        return false;
    if (kind == Folder::OpenToAll) {
        QFile planted(path + u"/planted"_s);
        return ::chmod(native.constData(), 0777) == 0 && planted.open(QIODevice::WriteOnly);
    }
    if (kind == Folder::OtherUsers)
        return ::chown(native.constData(), kOtherUser, kOtherUser) == 0;
    return true;
}

// Connects to @p socketPath as another user, from a child process; the errno it met, 0 when
// it got through.
int connectAsOtherUser(const QString &socketPath)
{
    const QByteArray native = QFile::encodeName(socketPath);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(255);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, native.constData(), sizeof(address.sun_path) - 1);
        const int result = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        ::_exit(result == 0 ? 0 : errno);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

Q_DECLARE_METATYPE(Folder)

class SingleInstanceTest : public QObject
{
    Q_OBJECT
    const QString m_temp = QDir::tempPath(); // the rows change TMPDIR

private Q_SLOTS:
    void socketStaysPrivate_data()
    {
        QTest::addColumn<bool>("runtimeSet");
        QTest::addColumn<Folder>("runtime");
        QTest::addColumn<Folder>("ours");
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("runtime folder of the user") << true << Folder::Private << Folder::Missing << true;
        QTest::newRow("no runtime folder") << false << Folder::Missing << Folder::Missing << false;
        QTest::newRow("runtime folder named but missing")
            << true << Folder::Missing << Folder::Missing << false;
        QTest::newRow("runtime folder open to all") << true << Folder::OpenToAll << Folder::Missing << false;
        QTest::newRow("runtime folder of another user")
            << true << Folder::OtherUsers << Folder::Missing << false;
        QTest::newRow("runtime folder a symlink") << true << Folder::Symlink << Folder::Missing << false;
        QTest::newRow("own folder from an earlier start")
            << false << Folder::Missing << Folder::Private << false;
        QTest::newRow("own folder open to all") << false << Folder::Missing << Folder::OpenToAll << false;
        QTest::newRow("own folder of another user")
            << false << Folder::Missing << Folder::OtherUsers << false;
        QTest::newRow("own folder a symlink") << false << Folder::Missing << Folder::Symlink << false;
    }

    void socketStaysPrivate()
    {
        QFETCH(bool, runtimeSet);
        QFETCH(Folder, runtime);
        QFETCH(Folder, ours);
        QFETCH(bool, inRuntime);

        // A tree that another user may walk through, as a home folder often is, so that only
        // the folders of the socket keep them out.
        QTemporaryDir base(m_temp + u"/tst_single_instance-XXXXXX"_s);
        QVERIFY(base.isValid());
        QVERIFY(QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                       QFile::ExeGroup));
        const QString shared = base.filePath(u"tmp"_s);
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        const QString runtimePath = base.filePath(u"run"_s);
        qputenv("TMPDIR", QFile::encodeName(shared));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(base.filePath(u"cache"_s)));
        if (runtimeSet)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimePath));
        else
            qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(make(runtimePath, runtime, shared));
        const QString ownFolder = RuntimeFolder::fallbackPath();
        QVERIFY(ownFolder.startsWith(base.filePath(u"cache/"_s)));
        QVERIFY(make(ownFolder, ours, shared));

        SingleInstance first;
        QVERIFY(first.acquire({}));
        const QString socket = SingleInstance::defaultName();
        const QString folder = QFileInfo(socket).absolutePath();
        QCOMPARE(folder, inRuntime ? runtimePath : ownFolder);

        const Stat folderStat = lstatOf(folder);
        QVERIFY(folderStat.ok);
        QVERIFY(S_ISDIR(folderStat.st.st_mode));
        QCOMPARE(folderStat.st.st_uid, ::getuid());
        QCOMPARE(folderStat.st.st_mode & 07777, mode_t(0700));
        const Stat socketStat = lstatOf(socket);
        QVERIFY(socketStat.ok);
        QVERIFY(S_ISSOCK(socketStat.st.st_mode));
        QCOMPARE(socketStat.st.st_uid, ::getuid());
        // What was in a folder that others could write to is not trusted.
        QVERIFY(!QFileInfo::exists(folder + u"/planted"_s));
        // Nothing in the shared temporary folder, the target of a planted link included.
        QCOMPARE(
            QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());

        QCOMPARE(connectAsOtherUser(socket), EACCES);

        // A second start finds the first through the same socket.
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        SingleInstance second;
        QVERIFY(!second.acquire({u"--hello"_s}));
        QVERIFY(received.wait());
        QCOMPARE(received.constFirst().constFirst().toStringList(), QStringList{u"--hello"_s});
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
