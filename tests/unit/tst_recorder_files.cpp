// The list of recording files on disk.

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "recorder_controller.h"

using namespace Qt::StringLiterals;
using voxaly::RecorderController;

class RecorderFilesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    static void touch(const QString &path, const QDateTime &modified)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush(); // a later flush would set the time again
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The documents folder lives under HOME unless the user's folder table says otherwise.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u"config"_s)));
        QCOMPARE(RecorderController::recordingsFolder(), m_home.filePath(u"Documents/VoxalyRecordings"_s));
    }

    void init() { QDir(RecorderController::recordingsFolder()).removeRecursively(); }

    void missingFolderIsCreatedAndEmpty()
    {
        RecorderController recorder;
        QCoro::waitFor(recorder.loadRecordings());
        QVERIFY(QFileInfo(RecorderController::recordingsFolder()).isDir());
        QCOMPARE(recorder.recordings(), QStringList());
    }

    void onlyM4aNewestFirst()
    {
        const QString folder = RecorderController::recordingsFolder();
        QVERIFY(QDir().mkpath(folder + u"/nested"_s));
        const QDateTime base = QDateTime::currentDateTime().addSecs(-100);
        touch(folder + u"/record_1.m4a"_s, base);
        touch(folder + u"/record_3.m4a"_s, base.addSecs(30));
        touch(folder + u"/record_2.m4a"_s, base.addSecs(10));
        touch(folder + u"/upper.M4A"_s, base.addSecs(50));
        touch(folder + u"/speech.wav"_s, base.addSecs(60));
        touch(folder + u"/nested/inner.m4a"_s, base.addSecs(70));

        RecorderController recorder;
        QSignalSpy changed(&recorder, &RecorderController::recordingsChanged);
        QCoro::waitFor(recorder.loadRecordings());
        QCOMPARE(recorder.recordings(), QStringList({folder + u"/record_3.m4a"_s, folder + u"/record_2.m4a"_s,
                                                     folder + u"/record_1.m4a"_s}));
        QCOMPARE(changed.size(), 1);
        // Nothing changed on disk: observers are not woken again.
        QCoro::waitFor(recorder.loadRecordings());
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(RecorderFilesTest)
#include "tst_recorder_files.moc"
