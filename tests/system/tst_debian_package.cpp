// The Debian package as a user gets it: scripts/package.sh makes it from this build and checks
// it (desktop entry, AppStream metadata, lintian), apt installs it with what it depends on, and
// nothing it merely recommends, into a fresh Debian 12 root, and the program it installed runs
// there on the test desktop. That root holds no build tree and no development packages: the
// program starts only if the package and its dependencies bring all it loads. A signed-in user
// reaches the notes list through the desktop's keyring, records a note with the packaged
// encoder, and the desktop entry's actions reach the running program.
//
// Run inside scripts/with-testenv.sh, as root (debootstrap, chroot, a mount namespace). The
// Debian system is made once and kept in build/debian-root with the packages apt fetched
// (scripts/debian-root.sh); each run installs into a fresh overlay of it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "host_under_test.h"
#include "system_walk.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::runTool;
using voxaly::test::SystemWalk;
using voxaly::test::ToolResult;

namespace {
// Making the Debian system the first time and installing about 300 packages.
constexpr int kInstallTimeout = 400000;
const QString kSource = QStringLiteral(VOXALY_SOURCE_DIR);
const QString kRootTool = kSource + u"/scripts/debian-root.sh"_s;
const QString kCache = QStringLiteral(VOXALY_BINARY_DIR "/debian-root");
const QString kProgram = u"/usr/bin/voxaly-desktop-companion"_s;
const QString kLibDir = u"/usr/" VOXALY_INSTALL_PRIVATE_LIBDIR ""_s;
const QString kEntry = u"/usr/share/applications/voxaly-desktop-companion.desktop"_s;

QString said(const ToolResult &result)
{
    return QString::fromUtf8(result.out + result.err);
}

/// The keys of one group of a desktop entry, as written.
QMap<QString, QString> entryGroup(const QString &file, const QString &group)
{
    QFile entry(file);
    QMap<QString, QString> keys;
    if (!entry.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QString &line : QString::fromUtf8(entry.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            inGroup = line == u'[' + group + u']';
        else if (const qsizetype eq = line.indexOf(u'='); inGroup && eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}
} // namespace

class DebianPackageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void installedFiles_data();
    void installedFiles();
    void searchesOnlyItsOwnFolders();
    void librariesResolveInRoot();
    void signedInUserReachesNotes();
    void recordsNoteWithPackagedEncoder();
    void entryActionsReachRunningProgram_data();
    void entryActionsReachRunningProgram();

private:
    /// What the package put at @p path: every file it brings is new to the root, so it is in
    /// the overlay's upper folder.
    QString installed(const QString &path) const { return m_dir.filePath(u"fresh/upper"_s + path); }
    ToolResult inRoot(const QStringList &command, int timeoutMs = 60000) const
    {
        return runTool(u"bash"_s,
                       QStringList{kRootTool, u"run"_s, kCache, m_dir.filePath(u"fresh"_s)} + command,
                       timeoutMs);
    }

    QTemporaryDir m_dir;
    QStringList m_files;
    SystemWalk m_walk;
};

void DebianPackageTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop(SystemWalk::Sound))
        QSKIP(why);
    if (geteuid() != 0)
        QSKIP("making and entering a root folder needs root");
    QVERIFY(m_dir.isValid());

    const ToolResult package =
        runTool(u"bash"_s, {kSource + u"/scripts/package.sh"_s, m_dir.filePath(u"out"_s)}, kInstallTimeout);
    QVERIFY2(package.ok(), qPrintable(said(package)));
    const QString deb = QString::fromUtf8(package.out).trimmed().split(u'\n').constLast();
    QVERIFY2(deb.endsWith(u".deb"_s) && QFileInfo::exists(deb), qPrintable(said(package)));

    const ToolResult install = runTool(
        u"bash"_s, {kRootTool, u"install"_s, kCache, m_dir.filePath(u"fresh"_s), deb}, kInstallTimeout);
    QVERIFY2(install.ok(), qPrintable(said(install)));

    const ToolResult listed = inRoot({u"dpkg-query"_s, u"--listfiles"_s, u"voxaly-desktop-companion"_s});
    QVERIFY2(listed.ok(), qPrintable(said(listed)));
    for (const QString &path : QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts)) {
        if (QFileInfo(installed(path)).isFile())
            m_files << path;
    }

    const QString wrapper = m_dir.filePath(u"in-root"_s);
    QFile script(wrapper);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(u"#!/bin/sh\nexec bash '%1' run '%2' '%3' %4 \"$@\"\n"_s
                     .arg(kRootTool, kCache, m_dir.filePath(u"fresh"_s), kProgram)
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    m_walk.host.setProgram(wrapper);
    const QString missing = m_walk.prepare({u"readelf"_s, u"espeak-ng"_s, u"paplay"_s, u"ffprobe"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    QVERIFY(m_walk.makeSpeech(u"Remember to buy milk and bread tomorrow morning"_s));
}

void DebianPackageTest::cleanupTestCase()
{
    m_walk.host.stop();
}

void DebianPackageTest::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("program") << kProgram;
    QTest::newRow("library") << kLibDir + u"/libApp.so"_s;
    QTest::newRow("encoder") << kLibDir + u"/voxaly_aac_encoder.so"_s;
    QTest::newRow("tempo renderer") << kLibDir + u"/voxaly_tempo_renderer.so"_s;
    QTest::newRow("desktop entry") << kEntry;
    QTest::newRow("icon") << u"/usr/share/icons/hicolor/256x256/apps/voxaly-desktop-companion.png"_s;
    QTest::newRow("scalable icon")
        << u"/usr/share/icons/hicolor/scalable/apps/voxaly-desktop-companion.svg"_s;
    QTest::newRow("AppStream metadata") << u"/usr/share/metainfo/com.voxaly.desktop_companion.metainfo.xml"_s;
    QTest::newRow("copyright") << u"/usr/share/doc/voxaly-desktop-companion/copyright"_s;
    QTest::newRow("manual page") << u"/usr/share/man/man1/voxaly-desktop-companion.1.gz"_s;
}

void DebianPackageTest::installedFiles()
{
    QFETCH(QString, path);
    QVERIFY2(m_files.contains(path), qPrintable(m_files.join(u'\n')));
}

void DebianPackageTest::searchesOnlyItsOwnFolders()
{
    // Every search path of every binary is relative to where it lies and is a folder of the
    // package: the program finds its library there, and nothing else is looked for outside.
    QStringList programSearches;
    for (const QString &path : std::as_const(m_files)) {
        const ToolResult dynamic = runTool(u"readelf"_s, {u"--dynamic"_s, u"--wide"_s, installed(path)});
        if (!dynamic.ok())
            continue; // not an ELF file
        static const QRegularExpression searchPath(
            u"\\((?:RUNPATH|RPATH)\\)\\s+Library r(?:un)?path: \\[(.*)\\]"_s);
        const auto match = searchPath.match(QString::fromUtf8(dynamic.out));
        if (!match.hasMatch())
            continue;
        for (const QString &folder : match.captured(1).split(u':')) {
            QVERIFY2(folder.startsWith(u"$ORIGIN"_s), qPrintable(path + u": "_s + folder));
            const QString resolved =
                QDir::cleanPath(QFileInfo(path).path() + folder.mid(QStringLiteral("$ORIGIN").size()));
            const bool ownFolder = std::any_of(m_files.cbegin(), m_files.cend(), [&](const QString &file) {
                return file.startsWith(resolved + u'/');
            });
            QVERIFY2(ownFolder, qPrintable(path + u" searches "_s + resolved));
            if (path == kProgram)
                programSearches << resolved;
        }
    }
    QCOMPARE(programSearches, QStringList{kLibDir});
}

void DebianPackageTest::librariesResolveInRoot()
{
    for (const QString &path : std::as_const(m_files)) {
        if (!path.startsWith(u"/usr/bin/"_s) && !path.endsWith(u".so"_s))
            continue;
        const ToolResult ldd = inRoot({u"ldd"_s, path});
        QVERIFY2(ldd.ok() && !ldd.out.contains("not found"), qPrintable(path + u"\n"_s + said(ldd)));
        if (path == kProgram) {
            static const QRegularExpression app(u"libApp\\.so => (\\S+)"_s);
            QCOMPARE(QDir::cleanPath(app.match(QString::fromUtf8(ldd.out)).captured(1)),
                     kLibDir + u"/libApp.so"_s);
        }
    }
}

void DebianPackageTest::signedInUserReachesNotes()
{
    // Signed in earlier on this computer: the program reads the session from the desktop's
    // keyring through the libraries the package brought.
    QVERIFY(!m_walk.signedInWithoutDefaultFormat(u"Deb Ian"_s, u"deb@example.test"_s).isEmpty());
    QProcessEnvironment env = HostUnderTest::environment(m_walk.devserver.origin());
    env.remove(u"LD_LIBRARY_PATH"_s);
    env.remove(u"LD_PRELOAD"_s);
    QVERIFY2(m_walk.startAtNotes(env), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Start Recording"_s), qPrintable(m_walk.host.describe()));

    QFile maps(u"/proc/%1/maps"_s.arg(m_walk.host.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(mapped.contains((kLibDir + u"/libApp.so"_s).toUtf8()), mapped.constData());
    QVERIFY2(!mapped.contains(VOXALY_BINARY_DIR "/"), mapped.constData());
}

void DebianPackageTest::recordsNoteWithPackagedEncoder()
{
    QVERIFY2(m_walk.host.isRunning(), "the program started by the test before runs on");
    QVERIFY2(m_walk.recordNote(), qPrintable(m_walk.host.describe()));

    const QDir recordings(QDir::homePath() + u"/Documents/VoxalyRecordings"_s);
    const QStringList files = recordings.entryList({u"record_*.m4a"_s}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const ToolResult probe =
        runTool(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-show_entries"_s, u"stream=codec_name"_s, u"-of"_s,
                               u"csv=p=0"_s, recordings.filePath(files.constFirst())});
    QCOMPARE(QString::fromUtf8(probe.out).trimmed(), u"aac"_s);
}

void DebianPackageTest::entryActionsReachRunningProgram_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("answer");
    QTest::newRow("Show") << u"Show"_s << u"--show"_s << u"The window is shown."_s;
    // Last: the program it reaches ends.
    QTest::newRow("Quit") << u"Quit"_s << u"--quit"_s << u"Quitting."_s;
}

void DebianPackageTest::entryActionsReachRunningProgram()
{
    QFETCH(QString, action);
    QFETCH(QString, option);
    QFETCH(QString, answer);

    QVERIFY2(m_walk.host.isRunning(), "the program started by the test before runs on");
    const QStringList words =
        entryGroup(installed(kEntry), u"Desktop Action "_s + action).value(u"Exec"_s).split(u' ');
    QCOMPARE(words, (QStringList{kProgram, option}));
    // As the desktop's launcher runs it: in the root the program runs in, beside it.
    const ToolResult ran =
        runTool(u"bash"_s,
                QStringList{kRootTool, u"enter"_s, QString::number(m_walk.host.processId())} + words, 60000);
    QVERIFY2(ran.ok() && said(ran).contains(answer), qPrintable(said(ran)));
    if (option == u"--quit"_s)
        QCOMPARE(m_walk.host.waitForExit(), std::optional<int>(0));
    else
        QVERIFY(m_walk.host.isRunning());
}

QTEST_MAIN(DebianPackageTest)
#include "tst_debian_package.moc"
