// The rows of the settings screen that take notes out and back in and look after the
// recordings folder, against the real note store, real files and the standard file dialog:
// each row shows and names itself; "Back up…" asks where through the dialog and writes the
// archive there, a cancelled dialog writes nothing; the removal row asks first and removes only
// once confirmed. With VOXALY_SCREENSHOT_DIR set it saves what it drew there.

#include <QApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app_translation.h"
#include "common_dialog.h"
#include "file_chooser.h"
#include "note_archive.h"
#include "note_audio.h"
#include "note_controller.h"
#include "notes_fixture.h"
#include "notes_presenter.h"
#include "notice_queue.h"
#include "pending_recordings_presenter.h"
#include "screen_view.h"

using namespace Qt::StringLiterals;
using namespace voxaly;
using voxaly::test::findShown;

namespace {

const QString kUser = u"user-settings-take-out"_s;

// Polls the application's top-level widgets until a visible file dialog carrying the chooser's
// object name turns up. The name keeps another file dialog from being taken for it. The result of
// qWaitFor is dropped because the pointer tells the same: it is still null when the wait ran out,
// so callers check it.
QFileDialog *openFileDialog()
{
    QFileDialog *found = nullptr;
    (void)QTest::qWaitFor([&found] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (dialog && dialog->isVisible() &&
                dialog->objectName() == QLatin1String(FileChooser::kObjectName))
                found = dialog;
        }
        return found != nullptr;
    });
    return found;
}

} // namespace

// Drives the take-out rows through real clicks. The note store, its one note and the two
// presenters are set up once and shared by the tests, while the view and the collected notices
// start afresh for each data row. Qt Test runs the slots in the order they are declared, and the
// folder size checked first relies on that.
class SettingTakeOutTest : public QObject
{
    Q_OBJECT

    voxaly::test::NotesFixture m_notes;
    std::unique_ptr<NotesPresenter> m_notesPresenter;
    std::unique_ptr<PendingRecordingsPresenter> m_recordingsPresenter;
    std::unique_ptr<QQuickView> m_view;
    QTemporaryDir m_work;
    QStringList m_notices;

    QQuickItem *row(const QString &name) const
    {
        return findShown(m_view->contentItem(), name, QAccessible::Button);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = m_notes.setUp(kUser);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QCoro::waitFor(AppTranslation::instance().loadJson());
        m_notesPresenter = std::make_unique<NotesPresenter>();
        m_recordingsPresenter = std::make_unique<PendingRecordingsPresenter>();
        // Each notice is kept as "title: message", so one comparison of the list checks both parts
        // and also that no further notice came.
        connect(
            &NoticeQueue::instance(), &NoticeQueue::noticeShown, this,
            [this](const QString &title, const QString &message) { m_notices << title + u": "_s + message; });
        // The note is dated 90 days back, well past the 30 days of the removal row. It names an
        // audio file, but none is written here: the removal test makes its own.
        Json json = Json::parse(R"({"_id":"old1","title":"Old note","text":"tomorrow","file":"old1.m4a"})");
        json["createdAt"] =
            QDateTime::currentDateTimeUtc().addDays(-90).toString(Qt::ISODateWithMs).toStdString();
        QCoro::waitFor(NoteController::global()->addNote(TranscriptModel::fromJson(json)));
        voxaly::test::prepareScreens();
    }

    void init()
    {
        // The tests compare the whole list of notices, so one left from the row before would make
        // them fail.
        m_notices.clear();
        NoticeQueue::instance().clear();
        m_view = voxaly::test::showScreen(u"Shell/SettingScreen.qml"_s, true);
        QVERIFY(m_view);
    }

    void cleanup() { m_view.reset(); }

    void rowsShowAndNameThemselves_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("export all") << u"Export all notes…"_s;
        QTest::newRow("back up") << u"Back up…"_s;
        QTest::newRow("restore") << u"Restore…"_s;
        QTest::newRow("open folder") << u"Open recordings folder"_s;
        QTest::newRow("remove old audio") << u"Remove the audio of notes older than 30 days"_s;
    }

    void rowsShowAndNameThemselves()
    {
        QFETCH(QString, name);
        QQuickItem *item = row(name);
        QVERIFY2(item, qPrintable(name));
        voxaly::test::scrollIntoView(item);
        QVERIFY(item->isEnabled());
        // The folder must still be empty here. The removal test, which writes 2000 bytes into it,
        // is declared later, and both of its rows end with that file gone.
        QVERIFY(findShown(m_view->contentItem(), NoteAudio::recordingsFolder() + u" · 0 B"_s,
                          QAccessible::StaticText));
        voxaly::test::screenshot(m_view.get(), u"settings_take_out"_s);
    }

    void backUpAsksWhereThenWritesThere_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }

    void backUpAsksWhereThenWritesThere()
    {
        QFETCH(bool, accept);
        // Each data row has its own file name: the archive written by the accepted row would
        // otherwise make the cancelled row's check for a missing file fail.
        const QString path = m_work.filePath(accept ? u"chosen.tar"_s : u"cancelled.tar"_s);
        QVERIFY(voxaly::test::clickWhereDrawn(m_view.get(), row(u"Back up…"_s)));
        QFileDialog *dialog = openFileDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        if (accept) {
            dialog->selectFile(path);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
            QTRY_COMPARE(m_notices, QStringList{u"Backed up: 1 notes backed up"_s});
            QFile archive(path);
            QVERIFY(archive.open(QIODevice::ReadOnly));
            // The archive is read back with the program's own reader. An empty error means it
            // could be parsed, and the notes come as its first file.
            const NoteArchive::Read read = NoteArchive::read(archive.readAll());
            QCOMPARE(read.error, QString());
            QVERIFY(!read.files.empty());
            QCOMPARE(read.files.front().name, u"notes.json"_s);
            QVERIFY(read.files.front().data.contains("Old note"));
        } else {
            dialog->reject();
            QTRY_VERIFY(!dialog->isVisible());
            // Nothing is expected to happen after a cancel, so one more frame is waited for before
            // looking: a late notice would have the chance to show.
            QVERIFY(voxaly::test::waitForFrame(m_view.get()));
            QVERIFY(!QFile::exists(path));
            QVERIFY(m_notices.isEmpty());
        }
    }

    void removalAsksFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }

    void removalAsksFirst()
    {
        QFETCH(bool, confirm);
        const QString kept = NoteAudio::keptPathOf(kUser, u"old1"_s);
        QDir().mkpath(NoteAudio::keptFolder(kUser));
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 2000 bytes are what the dialog and the notice give as "2.0 kB", counting 1000 bytes to
        // the kB. The file is closed before the click so that its full size is on disk when it is
        // measured.
        file.write(QByteArray(2000, 'a'));
        file.close();

        QQuickItem *item = row(u"Remove the audio of notes older than 30 days"_s);
        QVERIFY(voxaly::test::clickWhereDrawn(m_view.get(), item));
        DialogItem *dialog = nullptr;
        // The lambda assigns the dialog and tests it in one step, so the pointer is set once the
        // wait succeeds.
        QVERIFY(QTest::qWaitFor(
            [&dialog] { return (dialog = CommonDialog::instance().topDialog()) != nullptr; }));
        QCOMPARE(dialog->title, u"Remove old audio?"_s);
        QVERIFY2(dialog->messageText().contains(u"1 files, 2.0 kB"_s), qPrintable(dialog->messageText()));
        confirm ? dialog->confirm() : dialog->cancel();
        QTRY_VERIFY(!CommonDialog::instance().topDialog());
        if (confirm) {
            QTRY_COMPARE(m_notices, QStringList{u"Recordings: 1 audio files removed (2.0 kB)."_s});
            QVERIFY(!QFile::exists(kept));
        } else {
            QVERIFY(QFile::exists(kept));
            // Declining leaves the file in place, so the test takes it away itself and the folder
            // ends as empty as after a confirmed removal.
            QFile::remove(kept);
        }
        // Holds for both rows: the removal takes the audio, while the note itself stays in the
        // store.
        QVERIFY(NoteController::global()->noteWithId(u"old1"_s));
    }
};

int main(int argc, char **argv)
{
    // The file dialog is a widget, which needs a QApplication. It is made before the test object
    // and so outlives the view and presenters the test holds.
    QApplication app(argc, argv);
    SettingTakeOutTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_setting_take_out.moc"
