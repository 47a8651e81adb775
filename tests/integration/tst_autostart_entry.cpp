// The autostart entry that "Start at login" writes, read back by the desktop's own tools: GLib's
// launcher (what GNOME's session starts autostart entries with) must start exactly the program
// named, whatever its path holds, and desktop-file-validate must accept the file.
//
// Run inside scripts/with-testenv.sh (XDG folders of its own).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "autostart_entry.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::AutostartEntry;
using voxaly::test::runTool;
using voxaly::test::waitUntil;

// Writes, reads and removes the one entry file at AutostartEntry::path(), which all the tests
// share, so cleanup() deletes it after each test function and data row. The main test plants a
// shell script in an awkwardly named folder, has AutostartEntry name it, launches the entry with
// gio and compares what the script recorded about its own start. The other tests cover the file's
// location, the paths that are refused, and removal. initTestCase() has to pass first: when it
// fails, QtTest runs none of them.
class AutostartEntryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup() { QFile::remove(AutostartEntry::path()); }

    void livesInTheUsersAutostartFolder();
    void launcherStartsTheNamedProgram_data();
    void launcherStartsTheNamedProgram();
    void refusesWhatAnEntryCannotName_data();
    void refusesWhatAnEntryCannotName();
    void removeLeavesNoEntry();

private:
    QTemporaryDir m_dir;
};

void AutostartEntryTest::initTestCase()
{
    // A static setter, so it works although QTEST_GUILESS_MAIN creates no QGuiApplication.
    QGuiApplication::setDesktopFileName(u"voxaly-desktop-companion"_s);
    QVERIFY(m_dir.isValid());
    for (const QString &tool : {u"gio"_s, u"desktop-file-validate"_s})
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), qPrintable(tool));
    QVERIFY2(!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"),
             "needs the XDG folders of scripts/with-testenv.sh");
}

void AutostartEntryTest::livesInTheUsersAutostartFolder()
{
    QCOMPARE(AutostartEntry::path(),
             qEnvironmentVariable("XDG_CONFIG_HOME") + u"/autostart/voxaly-desktop-companion.desktop"_s);
}

void AutostartEntryTest::launcherStartsTheNamedProgram_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << u"bin"_s;
    QTest::newRow("spaces") << u"My Programs/voice notes"_s;
    QTest::newRow("quotes") << u"say \"hi\" it's"_s;
    QTest::newRow("what a shell would expand") << u"$HOME `id` $(id) ~ *?"_s;
    // After C++ unescaping the folder is back\slash\\twice, so a single backslash and a pair are
    // both covered.
    QTest::newRow("backslashes") << u"back\\slash\\\\twice"_s;
    QTest::newRow("command separators") << u"a;b&c|d<e>f#g"_s;
    QTest::newRow("not ASCII") << u"Programme für Notizen"_s;
}

void AutostartEntryTest::launcherStartsTheNamedProgram()
{
    QFETCH(QString, folder);

    // A stand-in for the program that tells which path it was started as.
    const QString dir = m_dir.filePath(folder);
    QVERIFY(QDir().mkpath(dir));
    const QString program = dir + u"/voxaly-desktop-companion"_s;
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // $0 is the path the script was started by and $# the number of its arguments, each printed on
    // its own line.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$#\" > \"$VOXALY_STARTED_AS\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QVERIFY(AutostartEntry::write(program));
    QVERIFY(AutostartEntry::exists());
    const QFileInfo entry(AutostartEntry::path());
    // On Unix Qt reports the current user's rights as User flags next to the Owner ones: a file of
    // mode 0600 gives ReadOwner, WriteOwner, ReadUser and WriteUser. Masking the User flags leaves
    // the two expected; any group, other or execute right would fail the comparison.
    QCOMPARE(entry.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner);
    const auto valid = runTool(u"desktop-file-validate"_s, {entry.filePath()});
    QVERIFY2(valid.ok(), valid.out.constData());

    const QString marker = m_dir.filePath(u"started-as"_s);
    // m_dir outlives the data rows, so a marker left by the previous row would end the wait below
    // at once.
    QFile::remove(marker);
    qputenv("VOXALY_STARTED_AS", marker.toLocal8Bit());
    const auto launched = runTool(u"gio"_s, {u"launch"_s, entry.filePath()});
    QVERIFY2(launched.ok(), launched.err.constData());
    QFile started(marker);
    // The shell creates the marker empty before printf fills it, so its existence alone is not
    // enough.
    QVERIFY(waitUntil([&] { return started.exists() && started.size() > 0; }));
    QVERIFY(started.open(QIODevice::ReadOnly));
    // The very path, as one word, and no arguments.
    QCOMPARE(QString::fromUtf8(started.readAll()), program + u"\n0\n"_s);
}

void AutostartEntryTest::refusesWhatAnEntryCannotName_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("relative") << u"bin/voxaly-desktop-companion"_s;
    QTest::newRow("equal sign") << u"/opt/a=b/voxaly-desktop-companion"_s;
    QTest::newRow("field code") << u"/opt/100% %u/voxaly-desktop-companion"_s;
    // Written out raw, this would end the Exec line at /opt/a and add a second Exec line.
    QTest::newRow("line break") << u"/opt/a\nExec=/bin/false/voxaly-desktop-companion"_s;
    QTest::newRow("tab") << u"/opt/a\tb/voxaly-desktop-companion"_s;
}

void AutostartEntryTest::refusesWhatAnEntryCannotName()
{
    QFETCH(QString, program);
    QVERIFY(!AutostartEntry::execWord(program));
    // Must come before write(): QtTest fails the test if the announced warning never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Start at login: "_s));
    QVERIFY(!AutostartEntry::write(program));
    QVERIFY(!AutostartEntry::exists());
}

void AutostartEntryTest::removeLeavesNoEntry()
{
    QVERIFY(AutostartEntry::remove()); // none there: nothing to do
    QVERIFY(AutostartEntry::write(u"/usr/bin/voxaly-desktop-companion"_s));
    QVERIFY(AutostartEntry::exists());
    QVERIFY(AutostartEntry::remove());
    QVERIFY(!AutostartEntry::exists());
    QVERIFY(!QFileInfo::exists(AutostartEntry::path()));
}

QTEST_GUILESS_MAIN(AutostartEntryTest)
#include "tst_autostart_entry.moc"
