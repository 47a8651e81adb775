// The export items of a note's menu in the notes list, against the real note store, real files
// and the standard file dialog: both show for a note with audio and "Save audio as…" hides
// without it; each asks where (offering a name made from the title) and writes there. With
// VOXALY_SCREENSHOT_DIR set it saves the open menu there.

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app_translation.h"
#include "file_chooser.h"
#include "note_audio.h"
#include "note_controller.h"
#include "notes_fixture.h"
#include "notes_presenter.h"
#include "notice_queue.h"
#include "screen_view.h"

using namespace Qt::StringLiterals;
using namespace voxaly;
using voxaly::test::findShown;

namespace {

const QString kUser = u"user-export-menu"_s;

// Looks among the application's top-level widgets, because the dialog is a window of its own and
// not part of the QML scene. The wait keeps the event loop running so that the dialog can open; if
// none shows in time, the result is null.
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

// Reads the name from the line edit inside Qt's dialog, found by its internal object name. If
// there is no such edit the result is empty, and the caller's comparison fails.
QString suggestedName(QFileDialog *dialog)
{
    const auto edits = dialog->findChildren<QLineEdit *>(u"fileNameEdit"_s);
    return edits.isEmpty() ? QString() : edits.first()->text();
}

} // namespace

// The two notes and the audio file are made once and shared by all tests, so no test may change
// them. The view is built anew for each.
class NoteExportMenuTest : public QObject
{
    Q_OBJECT

    voxaly::test::NotesFixture m_notes;
    std::unique_ptr<NotesPresenter> m_presenter;
    std::unique_ptr<QQuickView> m_view;
    // Exports are written here, and the folder is removed with the test object.
    QTemporaryDir m_work;

    // Gives null both for a closed menu and for a missing item. Its absence therefore means
    // something only after openMenuOf() has succeeded.
    QQuickItem *menuItem(const QString &name) const
    {
        // The menu is drawn in the window's overlay, outside the screen's own items.
        QObject *menu = m_view->rootObject()->findChild<QObject *>(u"noteActionsPopover"_s);
        if (!menu || !menu->property("opened").toBool())
            return nullptr;
        // An item delegate reads as a list item whatever role it names.
        return findShown(menu->property("contentItem").value<QQuickItem *>(), name, QAccessible::ListItem);
    }

    // Finds the tile by its title, then looks for "Actions" only inside it, since another note's
    // tile can have a button of the same name. Waiting for "Copy" makes sure that the menu is open
    // and filled before the caller looks for other items.
    bool openMenuOf(const QString &title)
    {
        QQuickItem *tile = findShown(m_view->contentItem(), title, QAccessible::Button);
        if (!tile)
            return false;
        QQuickItem *actions = findShown(tile, u"Actions"_s, QAccessible::Button);
        return voxaly::test::clickWhereDrawn(m_view.get(), actions) &&
               QTest::qWaitFor([this] { return menuItem(u"Copy"_s) != nullptr; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = m_notes.setUp(kUser);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        // Waited for before any screen is shown, because the tests find items by the text they
        // display.
        QCoro::waitFor(AppTranslation::instance().loadJson());
        m_presenter = std::make_unique<NotesPresenter>();
        const auto add = [](const char *json) {
            QCoro::waitFor(NoteController::global()->addNote(TranscriptModel::fromJson(Json::parse(json))));
        };
        // The title holds a colon and a slash on purpose, to show what the offered file name makes
        // of them.
        add(R"({"_id":"spoken1","title":"Plans: week/2","text":"tomorrow we meet","summary":"- meet",)"
            R"("createdAt":"2026-05-04T09:30:00.000Z"})");
        add(R"({"_id":"typed1","title":"Typed","text":"no audio here"})");
        // Opening a file for writing does not create its folder, so the folder has to be there
        // first.
        QDir().mkpath(NoteAudio::keptFolder(kUser));
        // A file at this path is what gives the first note its audio; none is made for "typed1".
        // Its content need not be playable, as the export is only compared byte for byte.
        QFile audio(NoteAudio::keptPathOf(kUser, u"spoken1"_s));
        QVERIFY(audio.open(QIODevice::WriteOnly));
        audio.write("the note's audio");
        audio.close();
        voxaly::test::prepareScreens();
    }

    void init()
    {
        // The notice queue is shared by the process, so what an earlier test left in it is
        // dropped.
        NoticeQueue::instance().clear();
        m_view = voxaly::test::showScreen(u"Shell/NoteScreen.qml"_s, true);
        QVERIFY(m_view);
        // The list can fill after the screen is loaded; a test that started sooner might find no
        // tile to click.
        QTRY_VERIFY(findShown(m_view->contentItem(), u"Typed"_s, QAccessible::Button));
    }

    void cleanup() { m_view.reset(); }

    void saveAudioShowsOnlyWithAudio_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("withAudio");
        QTest::newRow("with audio") << u"Plans: week/2"_s << true;
        QTest::newRow("without") << u"Typed"_s << false;
    }

    void saveAudioShowsOnlyWithAudio()
    {
        QFETCH(QString, title);
        QFETCH(bool, withAudio);
        QVERIFY(openMenuOf(title));
        QVERIFY(menuItem(u"Export as Markdown…"_s));
        QCOMPARE(menuItem(u"Save audio as…"_s) != nullptr, withAudio);
        if (withAudio)
            voxaly::test::screenshot(m_view.get(), u"note_actions_menu"_s);
    }

    // The name and the content treat the title differently: the file is offered as "Plans week 2",
    // while the heading inside keeps "Plans: week/2". The last column is only how the file must
    // begin.
    void eachAsksWhereThenWrites_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("markdown") << u"Export as Markdown…"_s << u"Plans week 2.md"_s
                                  << QByteArray("# Plans: week/2\n\n");
        QTest::newRow("audio") << u"Save audio as…"_s << u"Plans week 2.m4a"_s
                               << QByteArray("the note's audio");
    }

    void eachAsksWhereThenWrites()
    {
        QFETCH(QString, item);
        QFETCH(QString, suggested);
        QFETCH(QByteArray, written);
        QVERIFY(openMenuOf(u"Plans: week/2"_s));
        QVERIFY(voxaly::test::clickWhereDrawn(m_view.get(), menuItem(item)));
        QFileDialog *dialog = openFileDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(suggestedName(dialog), suggested);
        const QString path = m_work.filePath(suggested);
        // A full path replaces both the offered name and the folder the dialog opened in.
        dialog->selectFile(path);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
        QTRY_VERIFY(QFile::exists(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(content.startsWith(written), content.constData());
        // Only the Markdown row's item starts with "Export"; the audio file has no sections to
        // look for.
        if (item.startsWith(u"Export"_s)) {
            QVERIFY(content.contains("## Summary\n\n- meet"));
            QVERIFY(content.contains("## Transcript\n\ntomorrow we meet"));
            QVERIFY(content.contains("2026-05-04"));
        }
    }
};

// The file dialog is a widget, so a QApplication is needed. The test object is created after it
// and so destroyed first, while the application still exists.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    NoteExportMenuTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_note_export_menu.moc"
