// A note's actions against the real clipboard (the test X server), the real notification
// server on the session bus and the real note store: what Copy takes and tells, and both ways
// of deleting with their dialogs, confirmed and cancelled.

#include <QClipboard>
#include <QCoroTask>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app_translation.h"
#include "common_dialog.h"
#include "navigator.h"
#include "note_actions.h"
#include "note_controller.h"
#include "note_store.h"
#include "notes_fixture.h"
#include "preferences_util.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

// The user for whom the fixture sets up the note store.
const QString kUser = u"user-actions"_s;

// Builds a note from a JSON object given as text. The id is set after parsing and wins over an _id
// in the text.
TranscriptModel makeNote(const QString &id, const QByteArray &fields)
{
    Json json = Json::parse(fields.toStdString());
    json["_id"] = id.toStdString();
    TranscriptModel note = TranscriptModel::fromJson(json);
    // As received: the reader would give an empty title the summary's first line.
    note.title = QString::fromStdString(json.value("title", ""));
    return note;
}

// Runs the event loop until a dialog is on top and returns it, or null when none appears within
// the default timeout of qWaitFor(). Callers must check the result before using it.
DialogItem *openDialog()
{
    DialogItem *dialog = nullptr;
    (void)QTest::qWaitFor([&dialog] { return (dialog = CommonDialog::instance().topDialog()) != nullptr; });
    return dialog;
}

} // namespace

// Drives NoteActions with notes added through the NoteController and compares the outcome in the
// places a user would notice: clipboard, notifications, dialogs, the screen stack and the stored
// notes. init() puts known values into the shared clipboard and navigator before each data row,
// and cleanup() empties the store, so rows can reuse the same note ids. In the data rows an empty
// expected text means that nothing may be copied.
class NoteActionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // setUp() returns a description of what is missing, and an empty string when the tests can
        // run.
        const QString missing = m_notes.setUp(kUser);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QCoro::waitFor(AppTranslation::instance().loadJson());
    }

    void init()
    {
        m_notes.notifications().calls.clear();
        // Seeds the clipboard with known text, so an action that copies nothing can be told from
        // one that overwrites it.
        QGuiApplication::clipboard()->setText(u"what the user had"_s);
        Navigator::instance().setFirstPage(u"MainHomeScreen"_s);
    }

    void cleanup() { voxaly::test::NotesFixture::deleteAllNotes(); }

    void copyTakesTheMainTextAndSaysWhichItWas_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("body");
        // The note has a transcript as well, but the summary takes precedence and the message
        // names it.
        QTest::newRow("summary") << QByteArray(R"({"title":"T","text":"spoken","summary":"- point"})")
                                 << u"- point"_s << u"Summary copied to clipboard"_s;
        QTest::newRow("transcript") << QByteArray(R"({"title":"T","text":"spoken"})") << u"spoken"_s
                                    << u"Transcript copied to clipboard"_s;
        // With neither summary nor transcript the title is copied, and the message still speaks of
        // a transcript.
        QTest::newRow("title only") << QByteArray(R"({"title":"Just a title"})") << u"Just a title"_s
                                    << u"Transcript copied to clipboard"_s;
        QTest::newRow("nothing") << QByteArray(R"({"title":""})") << QString() << QString();
        // An empty summary is the note's main text: there is nothing to copy.
        QTest::newRow("empty summary")
            << QByteArray(R"({"title":"T","text":"spoken","summary":""})") << QString() << QString();
    }

    void copyTakesTheMainTextAndSaysWhichItWas()
    {
        QFETCH(QByteArray, note);
        QFETCH(QString, copied);
        QFETCH(QString, body);
        // The note is added first because the action is given just its id.
        QCoro::waitFor(NoteController::global()->addNote(makeNote(u"c1"_s, note)));
        QCoro::waitFor(NoteActions::instance().copyNoteTask(u"c1"_s));
        if (copied.isEmpty()) {
            QCOMPARE(QGuiApplication::clipboard()->text(), u"what the user had"_s);
            // Nothing signals that a notification will not come, so the test allows 200 ms for a
            // late one before it checks that the list is empty.
            QTest::qWait(200);
            QVERIFY(m_notes.notifications().calls.isEmpty());
            return;
        }
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), copied);
        // The notification arrives over the session bus, separately from the clipboard change, so
        // it is polled for on its own.
        QTRY_COMPARE(m_notes.notifications().calls.size(), 1);
        QCOMPARE(m_notes.notifications().calls.first().summary, u"Copied"_s);
        QCOMPARE(m_notes.notifications().calls.first().body, body);
    }

    void theCopyButtonCopiesWithoutNotifying()
    {
        // Empty text is refused with false and must not wipe what the clipboard already holds.
        QVERIFY(!NoteActions::instance().copyText(QString()));
        QCOMPARE(QGuiApplication::clipboard()->text(), u"what the user had"_s);
        // Unlike copyNoteTask(), copyText() takes the text itself and reports success through its
        // return value, without a notification.
        QVERIFY(NoteActions::instance().copyText(u"typed transcript"_s));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"typed transcript"_s);
        QTest::qWait(200);
        QVERIFY(m_notes.notifications().calls.isEmpty());
    }

    void deletingFromTheListAsksFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    void deletingFromTheListAsksFirst()
    {
        QFETCH(bool, confirm);
        QCoro::waitFor(NoteController::global()->addNote(makeNote(u"d1"_s, R"({"title":"Doomed"})")));
        // A second note that must survive in both rows, which shows that the deletion is limited
        // to the given id.
        QCoro::waitFor(NoteController::global()->addNote(makeNote(u"d2"_s, R"({"title":"Kept"})")));
        // Taken before the action, so the check at the end notices a screen that was pushed or
        // popped.
        const int depth = Navigator::instance().depth();
        // Returns before the question has been answered, which is why the dialog is fetched
        // separately.
        NoteActions::instance().deleteFromList(u"d1"_s);
        DialogItem *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title, u"Delete Note?"_s);
        QCOMPARE(dialog->messageText(),
                 u"This action will permanently delete your note and cannot be undone."_s);
        QCOMPARE(dialog->buttonTitle, u"Yes, Delete"_s);
        QVERIFY(dialog->showCancelButton);
        QCOMPARE(dialog->cancelButtonTitle, u"Cancel"_s);
        confirm ? dialog->confirm() : dialog->cancel();

        QTRY_VERIFY(!CommonDialog::instance().topDialog());
        // The expected presence is the opposite of confirm: true expects no note, false expects it
        // still there. Polling gives the deletion time to finish after the dialog has closed.
        QTRY_COMPARE(NoteController::global()->noteWithId(u"d1"_s).has_value(), !confirm);
        // The controller's answer is not enough, since it could differ from what is stored; the
        // store itself is asked too.
        QCOMPARE(voxaly::test::NotesFixture::stored(u"d1"_s).has_value(), !confirm);
        QVERIFY(voxaly::test::NotesFixture::stored(u"d2"_s).has_value());
        // The list stays where it is.
        QCOMPARE(Navigator::instance().depth(), depth);
        QCOMPARE(Navigator::instance().top()->screen, u"MainHomeScreen"_s);
    }

    void deletingFromTheNoteScreenReturnsToTheList_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    void deletingFromTheNoteScreenReturnsToTheList()
    {
        QFETCH(bool, confirm);
        QCoro::waitFor(NoteController::global()->addNote(makeNote(u"s1"_s, R"({"title":"Open"})")));
        // Puts the note's screen on top of the list, so there is a screen to leave when the
        // deletion is confirmed.
        QVERIFY(Navigator::instance().push(u"NoteDetailScreen"_s, {{u"noteId"_s, u"s1"_s}}));
        NoteActions::instance().deleteFromScreen(u"s1"_s);
        DialogItem *dialog = openDialog();
        QVERIFY(dialog);
        // The title and message differ from those of the list's dialog: no question mark here, and
        // the text mentions the note's contents.
        QCOMPARE(dialog->title, u"Delete Note"_s);
        QCOMPARE(dialog->messageText(),
                 u"This action will permanently delete this note and its content(s) and cannot be undone."_s);
        QCOMPARE(dialog->buttonTitle, u"Yes, Delete"_s);
        QVERIFY(dialog->showCancelButton);
        confirm ? dialog->confirm() : dialog->cancel();

        QTRY_VERIFY(!CommonDialog::instance().topDialog());
        // Confirming leaves the note's screen, while cancelling stays on it. This is checked
        // without polling, so the screen must already have changed by the time the dialog is gone.
        QCOMPARE(Navigator::instance().top()->screen, confirm ? u"MainHomeScreen"_s : u"NoteDetailScreen"_s);
        QTRY_COMPARE(NoteController::global()->noteWithId(u"s1"_s).has_value(), !confirm);
        QCOMPARE(voxaly::test::NotesFixture::stored(u"s1"_s).has_value(), !confirm);
    }

private:
    // Shared by the whole run: it is set up once, while its recorded notifications are cleared
    // before each row.
    voxaly::test::NotesFixture m_notes;
};

QTEST_MAIN(NoteActionsTest)
#include "tst_note_actions.moc"
