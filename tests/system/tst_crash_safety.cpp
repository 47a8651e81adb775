// A short crash torture run: a real session of random steps killed with SIGKILL a few times,
// checked after every restart (bench/bench_crash_safety runs it hundreds of times).
// Run inside scripts/with-testenv.sh.

#include <QTemporaryDir>
#include <QTest>

#include "crash_torture.h"
#include "test_devserver.h"

class CrashSafetyTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedSessionsLoseNothing();
};

void CrashSafetyTest::killedSessionsLoseNothing()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the desktop of scripts/with-testenv.sh");
    TestDevserver server;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(server.start());
    const voxaly::test::CrashFigures figures =
        voxaly::test::runCrashTorture(QCoreApplication::applicationFilePath(), server, 12, 4242u,
                                      folder.filePath(QStringLiteral("session")));
    const QString report = figures.faults.join(u'\n');
    QCOMPARE(figures.kills, 12);
    QVERIFY2(figures.checks == 13, qPrintable(report));
    QVERIFY2(figures.lost == 0 && figures.duplicates == 0 && figures.misfiled == 0, qPrintable(report));
}

int main(int argc, char **argv)
{
    if (const std::optional<int> worker = voxaly::test::crashWorkerMain(argc, argv))
        return *worker;
    QCoreApplication app(argc, argv);
    CrashSafetyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_safety.moc"
