// The notes list screen, loaded from the App module into a window: the header alone without
// notes, rows newest first with notes, a note added while the list shows, the keys that move
// through a long list, the record button.
// With VOXALY_SCREENSHOT_DIR set it also saves what it drew there (VOXALY_SCREENSHOT_THEME=dark
// for the dark theme).

#include <QCoroTask>
#include <QCursor>
#include <QDir>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "app_translation.h"
#include "layout_scale.h"
#include "navigator.h"
#include "note_controller.h"
#include "note_store.h"
#include "pending_recording_controller.h"
#include "preference_store.h"
#include "preferences_util.h"
#include "recorder_controller.h"
#include "recording_ledger.h"
#include "screen_view.h"
#include "storage.h"
#include "theme_controller.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

// Drives the notes list screen through keys, clicks and controller calls and checks what it shows.
// A test starts with this user's notes removed, the global controller reloaded and a new window;
// it then changes data through the controller, the store or the recording ledger, finds items by
// object name and reads their properties. Rows appear some time after the data changes, so the
// tests poll with the QTRY macros before they use a delegate. The stores and controllers outlive a
// test: init() clears the notes, and tests that add recordings remove them again. The helpers
// below take the list or a cell as their root.
const QString kUser = u"user-ui"_s;

// Goes through fromJson(), so a test note is built from the same fields as a parsed one. The
// serial gives both id and title: serial 2 becomes "n2" and "Note number 2". The createdAt is the
// same for all serials, so the row order the tests expect comes from the order of adding, not from
// the date.
TranscriptModel makeNote(int serial, const QByteArray &format = {})
{
    Json json = Json::object();
    json["_id"] = "n" + std::to_string(serial);
    json["userId"] = kUser.toStdString();
    json["title"] = "Note number " + std::to_string(serial);
    json["createdAt"] = "2024-05-01T10:00:00.000Z";
    // A note without a format has no "format" key at all, rather than an empty one.
    if (!format.isEmpty())
        json["format"] = Json::parse(format.toStdString());
    return TranscriptModel::fromJson(json);
}

// Searches the QObject children at any depth and returns null when none has the name. Items that
// are only visual children are not reached this way; itemsNamed() finds those.
QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    return root->findChild<QQuickItem *>(objectName);
}

/// The delegates the list has made for its rows, in row order.
QList<QQuickItem *> tilesOf(QQuickItem *list)
{
    // Asks for each row up to the list's count, so rows without a delegate cost a call but add
    // nothing. After a jump down a long list the first tile is therefore not row 0; an index into
    // the result equals the row only while the rows from the top on all have delegates.
    QList<QQuickItem *> tiles;
    const int count = list->property("count").toInt();
    for (int row = 0; row < count; ++row) {
        QQuickItem *cell = nullptr;
        // itemAtIndex gives null for a row that has no delegate and does not create one, so asking
        // does not change what is measured.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, row));
        if (cell)
            tiles << cell;
    }
    return tiles;
}

/// The first and last rows that show in the list's viewport (the header is no row).
std::pair<int, int> shownRows(QQuickItem *list)
{
    // Both stay -1 when no row is in sight, which callers use to wait for the first layout.
    int first = -1;
    int last = -1;
    const qreal top = list->property("contentY").toReal();
    // Probes down the middle of the list in content coordinates, which is what indexAt expects, so
    // contentY is the starting point. The one pixel left out at each edge keeps a row that merely
    // touches the viewport from counting; steps of 4 pixels are enough as long as rows are taller
    // than that.
    for (qreal y = top + 1; y < top + list->height() - 1; y += 4) {
        int row = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, list->width() / 2),
                                  Q_ARG(qreal, y));
        // The header and any space between rows have no index, so those probes are passed over.
        if (row < 0)
            continue;
        if (first < 0)
            first = row;
        last = row;
    }
    return {first, last};
}

/// The items named @p objectName under @p root in the visual tree (a list's header is no
/// QObject child of the screen).
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &objectName)
{
    // Goes depth first, a parent before its children, and also looks inside items that match. The
    // root itself is not tested. The order is that of the item tree, which need not be the order
    // on screen.
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == objectName)
            found << child;
        found << itemsNamed(child, objectName);
    }
    return found;
}

// Gives an empty string both for a missing item and for an item without text, so a comparison with
// an empty string does not prove that the item exists.
QString textOf(QQuickItem *cell, const QString &objectName)
{
    auto *item = cell->findChild<QQuickItem *>(objectName);
    return item ? item->property("text").toString() : QString();
}

} // namespace

// Qt Test runs the private slots: initTestCase() once, then init() and cleanup() around each test
// and around each row of a _data() table. A test can thus rely on a new window and an empty list,
// even on its second row of data.
class NoteListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The order matters: the data directory is redirected first, then the user is saved, then the
    // texts are loaded that the tests compare with, and the screens are prepared last.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before the calls into the app below, so that data paths derived from this variable
        // lie in the temporary directory and not in the home of whoever runs the tests.
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        // waitFor() runs an event loop until the coroutine ends, so the user id is stored before
        // any test loads notes for it.
        QCoro::waitFor(PreferencesUtil::saveUserId(kUser));
        QCoro::waitFor(AppTranslation::instance().loadJson());
        voxaly::test::prepareScreens();
    }

    void init()
    {
        // Every test starts with no notes for the user, once the last test's writes are in.
        QCoro::waitFor(NoteStore::instance().idle());
        // Replaces the rows at all the user's current positions with nothing. The positions are
        // read after idle(), otherwise a write still under way could add a row that is not among
        // them.
        NoteStore::rewriteOwner(kUser, allPositions(), {});
        // The controller is global and still holds the last test's notes; loading again brings it
        // in line with the emptied store before the screen is made.
        QCoro::waitFor(NoteController::global()->loadUserIdAndNotes());
        m_view = voxaly::test::showScreen(u"Shell/NoteScreen.qml"_s);
        QVERIFY(m_view);
        m_list = findItem(m_view->rootObject(), u"noteList"_s);
        QVERIFY(m_list);
        // The screen loads the notes after its first frame.
        QTRY_VERIFY(!NoteController::global()->loading());
    }

    // m_list points into the view's item tree, so it is cleared together with the view that owns
    // it.
    void cleanup()
    {
        m_list = nullptr;
        m_view.reset();
    }

    // With a count of 0 the header is as high as the list. Sizes follow the window: at a height of
    // 800 the record button would be 160 high and the text would start at 96.
    void withoutNotesTheHeaderFillsTheScreen()
    {
        auto *header = findItem(m_view->rootObject(), u"NoteEmptyStateWidget"_s);
        QVERIFY(header);
        QCOMPARE(m_list->property("count").toInt(), 0);
        QCOMPARE(header->height(), m_list->height());
        QVERIFY(findItem(header, u"DecorativeStickers"_s)->isVisible());
        QCOMPARE(textOf(header, u"headerText"_s), u"Let’s take a note"_s);
        auto *button = findItem(header, u"recordButton"_s);
        QCOMPARE(button->height(), m_view->height() / 5.0);
        // Content starts at 12 % of the window height.
        QCOMPARE(findItem(header, u"headerText"_s)->mapToItem(header, QPointF()).y(),
                 m_view->height() * 0.12);
    }

    // Each row pairs a format with the icon text its tile must show: the emoji wins when an svg is
    // there too, no format gives no icon text, and an svg with a leading blank arrives unchanged.
    void rowsShowNewestFirstUnderAShortHeader_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("icon");
        QTest::newRow("emoji format") << QByteArray(R"({"_id":"f","emoji":"📝","svg":"<svg/>"})") << u"📝"_s;
        QTest::newRow("no format") << QByteArray() << QString();
        QTest::newRow("svg starting with a blank")
            << QByteArray(R"({"_id":"f","svg":" <svg></svg>"})") << u" <svg></svg>"_s;
    }

    // Notes 1 to 3 are added one after the other, so note 3 must be in row 0 and note 1 in row 2.
    // The header gives up its full height and its stickers, and its text moves up to 3 % of the
    // window height.
    void rowsShowNewestFirstUnderAShortHeader()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, icon);
        auto *controller = NoteController::global();
        for (int i = 1; i <= 3; ++i)
            QCoro::waitFor(controller->addNote(makeNote(i, format)));
        QTRY_COMPARE(m_list->property("count").toInt(), 3);
        auto *header = findItem(m_view->rootObject(), u"NoteEmptyStateWidget"_s);
        QTRY_VERIFY(header->height() < m_list->height() / 2);
        QVERIFY(!findItem(header, u"DecorativeStickers"_s)->isVisible());
        QCOMPARE(findItem(header, u"headerText"_s)->mapToItem(header, QPointF()).y(),
                 m_view->height() * 0.03);

        // The count can be right before the delegates exist, so the tiles are awaited on their own
        // and only then kept in a list for the checks.
        QTRY_COMPARE(tilesOf(m_list).size(), 3);
        const auto tiles = tilesOf(m_list);
        QCOMPARE(textOf(tiles[0], u"titleText"_s), u"Note number 3"_s);
        QCOMPARE(textOf(tiles[2], u"titleText"_s), u"Note number 1"_s);
        // Compared with the model's own text, so the check does not depend on how a date is
        // written where the test runs.
        QCOMPARE(textOf(tiles[0], u"dateText"_s),
                 controller->noteList()->index(0).data(NoteListModel::DateTextRole).toString());
        QCOMPARE(tiles[0]->findChild<QQuickItem *>(u"formatIcon"_s)->property("text").toString(), icon);
        // Header and tile have different parents, so their edges are compared in scene
        // coordinates.
        QVERIFY(tiles[0]->mapToScene({}).y() >= header->mapToScene({0, header->height()}).y());
    }

    // Adds and deletes while the screen shows, with no call to reload. The ids "n1" and "n2" are
    // those makeNote() builds from the serials. Once the last note is gone the header must grow
    // back to the full height of the list.
    void aStoredNoteAppearsOnTopWithoutRefresh()
    {
        auto *controller = NoteController::global();
        QCoro::waitFor(controller->addNote(makeNote(1)));
        QTRY_COMPARE(tilesOf(m_list).size(), 1);
        QCoro::waitFor(controller->addNote(makeNote(2)));
        QTRY_COMPARE(tilesOf(m_list).size(), 2);
        QCOMPARE(textOf(tilesOf(m_list).front(), u"titleText"_s), u"Note number 2"_s);
        QCoro::waitFor(controller->deleteNote(u"n2"_s));
        QTRY_COMPARE(tilesOf(m_list).size(), 1);
        QCoro::waitFor(controller->deleteNote(u"n1"_s));
        auto *header = findItem(m_view->rootObject(), u"NoteEmptyStateWidget"_s);
        QTRY_COMPARE(header->height(), m_list->height());
    }

    void pendingRecordingsShowAboveTheNotes()
    {
        // Two recordings that did not become notes: one waiting to be sent again, one the
        // service refused, above one note.
        QCoro::waitFor(NoteController::global()->addNote(makeNote(1)));
        const QString folder = RecorderController::recordingsFolder();
        QVERIFY(QDir().mkpath(folder));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The names carry the recording's time in milliseconds: the first is two hours old
        // (7200000), the second one minute (60000). The ledger entries below use the same names
        // and times.
        const QStringList files{u"record_"_s + QString::number(now - 7200000) + u".m4a"_s,
                                u"record_"_s + QString::number(now - 60000) + u".m4a"_s};
        for (const QString &file : files) {
            QFile audio(folder + u'/' + file);
            QVERIFY(audio.open(QIODevice::WriteOnly));
            audio.write("not really audio");
        }
        // The older recording gets a failure text and the newer one none, which gives the two
        // different status lines checked below.
        RecordingLedger::instance().begin(files[0], kUser, now - 7200000);
        RecordingLedger::instance().setDuration(files[0], 754);
        RecordingLedger::instance().setFailure(files[0], u"Audio file is too large."_s);
        RecordingLedger::instance().begin(files[1], kUser, now - 60000);
        RecordingLedger::instance().setDuration(files[1], 42);
        auto *pending = PendingRecordingController::global();
        // Reloaded only after the files and their ledger entries are in place. The row count is
        // checked right after, without waiting, so reload() has to be done when it returns.
        pending->reload();
        QCOMPARE(pending->recordings()->rowCount(), 2);

        QList<QQuickItem *> rows;
        // The assignment sits inside the polled expression, so rows holds the items of the last
        // try when the wait ends.
        QTRY_COMPARE((rows = itemsNamed(m_view->rootObject(), u"pendingRecording"_s)).size(), 2);
        // Tree order need not be screen order, so the rows are sorted by their height on screen;
        // rows[0] is then the upper one.
        std::sort(rows.begin(), rows.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        // Newest first, each with its length and what became of it.
        const auto *model = pending->recordings();
        QCOMPARE(textOf(rows[0], u"pendingDate"_s),
                 model->index(0).data(PendingRecordingModel::DateTextRole));
        // 42 seconds read 00:42; 754 seconds are 12 minutes and 34 seconds and read 12:34. A
        // failure text is added after the dash.
        QCOMPARE(textOf(rows[0], u"pendingStatus"_s), u"00:42  ·  Not transcribed yet"_s);
        QCOMPARE(textOf(rows[1], u"pendingStatus"_s),
                 u"12:34  ·  Not transcribed yet — Audio file is too large."_s);
        // Above the notes, under a short header; Retry and Delete on each.
        auto *header = findItem(m_view->rootObject(), u"NoteEmptyStateWidget"_s);
        QTRY_VERIFY(header->height() < m_list->height() / 2);
        QTRY_COMPARE(tilesOf(m_list).size(), 1);
        // rows[1] is the lower of the two recordings, so one comparison places both above the
        // first note.
        QVERIFY(rows[1]->mapToScene({}).y() < tilesOf(m_list).front()->mapToScene({}).y());
        for (QQuickItem *row : rows) {
            QStringList actions;
            // The buttons carry no object name, so all unnamed items are gathered and then
            // narrowed down by role and visibility. Comparing whole lists also fixes the order,
            // Retry before Delete, and rules out a third button.
            for (QQuickItem *item : itemsNamed(row, QString()))
                if (voxaly::test::accessibleRole(item) == QAccessible::Button && item->isVisible())
                    actions << voxaly::test::accessibleName(item);
            QCOMPARE(actions, (QStringList{u"Retry"_s, u"Delete"_s}));
        }
        voxaly::test::screenshot(m_view.get(), u"notes_pending"_s);

        // init() clears notes but not recordings, so they are removed here or they would show in
        // the tests that follow. Removing one must also delete its audio file.
        for (const QString &file : files)
            pending->remove(file);
        QTRY_COMPARE(itemsNamed(m_view->rootObject(), u"pendingRecording"_s).size(), 0);
        QVERIFY(!QFileInfo::exists(folder + u'/' + files[0]));
    }

    void manyNotesMakeOnlyVisibleRows()
    {
        // A list of 100 000 notes: rows are made and records read only for what is in sight,
        // at the top and after a jump far down, so scrolling costs the same at any length.
        fill(100000);
        auto *model = NoteController::global()->noteList();
        QTRY_COMPARE(m_list->property("count").toInt(), 100000);
        QTRY_VERIFY(!tilesOf(m_list).isEmpty());
        QVERIFY(tilesOf(m_list).size() < 40);
        QCOMPARE(textOf(tilesOf(m_list).front(), u"titleText"_s), u"Note number 99999"_s);

        // Mode 0 is ListView.Beginning: row 50000 goes to the top of the viewport. Serials run
        // from 0 to 99999 with the newest first, so row r shows note 99999 - r, here 49999.
        QMetaObject::invokeMethod(m_list, "positionViewAtIndex", Q_ARG(int, 50000), Q_ARG(int, 0));
        QTRY_VERIFY(!tilesOf(m_list).isEmpty());
        QVERIFY(tilesOf(m_list).size() < 40);
        QQuickItem *cell = nullptr;
        QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, 50000));
        QVERIFY(cell);
        QCOMPARE(textOf(cell, u"titleText"_s), u"Note number 49999"_s);
        // Counts over the whole model after both positions have been shown, so the limit of 100
        // covers the rows at the top and those after the jump together.
        const auto read = std::count_if(model->notes().begin(), model->notes().end(),
                                        [](const auto &note) { return note->isRead(); });
        QVERIFY2(read < 100, qPrintable(u"%1 records read"_s.arg(read)));
    }

    void keysMoveThroughALongList_data()
    {
        QTest::addColumn<int>("startRow"); // shown at the top before the key; -1: the list's top
        QTest::addColumn<int>("key");
        QTest::newRow("page down from the top") << -1 << int(Qt::Key_PageDown);
        QTest::newRow("page down far down") << 60000 << int(Qt::Key_PageDown);
        QTest::newRow("page up far down") << 60000 << int(Qt::Key_PageUp);
        // Starts one row below the top, where less than a page is left to go up, so the list has
        // to stop at its beginning.
        QTest::newRow("page up near the top") << 1 << int(Qt::Key_PageUp);
        QTest::newRow("end") << -1 << int(Qt::Key_End);
        QTest::newRow("home") << 60000 << int(Qt::Key_Home);
    }

    void keysMoveThroughALongList()
    {
        QFETCH(int, startRow);
        QFETCH(int, key);
        fill(100000);
        QTRY_COMPARE(m_list->property("count").toInt(), 100000);
        // The section gives its keyboard to the list as soon as it shows.
        QTRY_VERIFY(m_list->hasActiveFocus());
        if (startRow >= 0)
            QMetaObject::invokeMethod(m_list, "positionViewAtIndex", Q_ARG(int, startRow), Q_ARG(int, 0));
        // Waits until the list has laid out rows at the new position; without rows the range below
        // would be -1 to -1 and no baseline for the key.
        QTRY_VERIFY(shownRows(m_list).first >= 0);
        const auto before = shownRows(m_list);
        const int lastRow = 99999;

        QTest::keyClick(m_view.get(), Qt::Key(key));
        switch (key) {
        case Qt::Key_PageDown:
            // The row at the bottom edge is now at the top: a page, with no row skipped.
            QTRY_VERIFY(shownRows(m_list).first > before.first);
            // One row of difference is allowed because the row at the edge may show only in part.
            // From 60000..60010, for example, the first row afterwards may be 60009, 60010 or
            // 60011.
            QVERIFY2(
                qAbs(shownRows(m_list).first - before.second) <= 1,
                qPrintable(
                    u"%1..%2 -> %3"_s.arg(before.first).arg(before.second).arg(shownRows(m_list).first)));
            break;
        case Qt::Key_PageUp:
            QTRY_VERIFY(shownRows(m_list).second < before.second);
            // The mirror case: the old first row must now be at the bottom, give or take one. Near
            // the top no full page is left, so reaching row 0 is accepted instead.
            QVERIFY2(
                qAbs(shownRows(m_list).second - before.first) <= 1 || shownRows(m_list).first == 0,
                qPrintable(
                    u"%1..%2 -> %3"_s.arg(before.first).arg(before.second).arg(shownRows(m_list).second)));
            if (startRow < 5) // a page up near the top ends at the top, header and all
                QTRY_VERIFY(m_list->property("atYBeginning").toBool());
            break;
        case Qt::Key_End:
            QTRY_COMPARE(shownRows(m_list).second, lastRow);
            QTRY_VERIFY(m_list->property("atYEnd").toBool());
            // Checked before its text is read, since textOf() needs a cell. The last row holds the
            // oldest note, serial 0.
            QVERIFY(itemAt(lastRow));
            QCOMPARE(textOf(itemAt(lastRow), u"titleText"_s), u"Note number 0"_s);
            break;
        case Qt::Key_Home:
            QTRY_COMPARE(shownRows(m_list).first, 0);
            QTRY_VERIFY(m_list->property("atYBeginning").toBool());
            QVERIFY(findItem(m_view->rootObject(), u"recordButton"_s)->isVisible());
            break;
        }
    }

    void recordButtonOpensTheRecorder()
    {
        auto *button = findItem(m_view->rootObject(), u"recordButton"_s);
        // The button's centre in scene coordinates, which the click below takes as its position in
        // the window.
        const QPoint centre =
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(Navigator::instance().topRouteName(), u"/RecorderScreen"_s);
        // The navigator is shared by the tests, so the recorder is closed again before the next
        // one.
        Navigator::instance().back();
    }

    void searchFieldFiltersMarksAndRestores()
    {
        // Three notes, one of whose title holds markup that must stay text, and a recording
        // waiting to become a note.
        auto *controller = NoteController::global();
        // Added in this order, so without a search the supplier call is on top and the shopping
        // note last. "mil" begins a word in the title of the third and in the text of the first.
        const std::vector<std::pair<std::string, std::string>> notes = {
            {"Shopping <b>list</b> & more", "Buy milk and bread tomorrow"},
            {"Team meeting", "We talked about the café and the roadmap"},
            {"Milk supplier call", "They deliver on Mondays"},
        };
        for (std::size_t i = 0; i < notes.size(); ++i) {
            Json json = Json::object();
            json["_id"] = "s" + std::to_string(i);
            json["userId"] = kUser.toStdString();
            json["title"] = notes[i].first;
            json["text"] = notes[i].second;
            json["createdAt"] = "2024-05-01T10:00:00.000Z";
            QCoro::waitFor(controller->addNote(TranscriptModel::fromJson(json)));
        }
        QCoro::waitFor(NoteStore::instance().idle());
        const QString folder = RecorderController::recordingsFolder();
        QVERIFY(QDir().mkpath(folder));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QString file = u"record_"_s + QString::number(now - 60000) + u".m4a"_s;
        {
            QFile audio(folder + u'/' + file);
            QVERIFY(audio.open(QIODevice::WriteOnly));
            audio.write("not really audio");
        }
        RecordingLedger::instance().begin(file, kUser, now - 60000);
        RecordingLedger::instance().setDuration(file, 42);
        auto *pending = PendingRecordingController::global();
        pending->reload();
        QTRY_COMPARE(tilesOf(m_list).size(), 3);

        auto *field = findItem(m_view->rootObject(), u"searchField"_s);
        QVERIFY(field);
        auto *input = field->findChild<QQuickItem *>(u"textField"_s);
        QCOMPARE(voxaly::test::accessibleRole(input), QAccessible::EditableText);
        QCOMPARE(voxaly::test::accessibleName(input), u"Search notes"_s);
        // The field must not have the focus yet, or the check after Ctrl+F would prove nothing
        // about the shortcut.
        QVERIFY(!input->hasActiveFocus());
        QTest::keyClick(m_view.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(input->hasActiveFocus());

        // Typed without its capital, found by its prefix in a title and in a transcript: the
        // note about the café is not among them.
        for (const char c : {'M', 'I', 'L'})
            QTest::keyClick(m_view.get(), c);
        QTRY_COMPARE(m_list->property("count").toInt(), 2);
        QTRY_COMPARE(tilesOf(m_list).size(), 2);
        QStringList titles;
        for (QQuickItem *tile : tilesOf(m_list))
            titles << textOf(tile, u"titleText"_s);
        // The title match ranks first; the other title is escaped, its own markup shown as text.
        QCOMPARE(titles, (QStringList{u"<b>Milk</b> supplier call"_s,
                                      u"Shopping &lt;b&gt;list&lt;/b&gt; &amp; more"_s}));
        const QQuickItem *second = tilesOf(m_list)[1];
        // The match is in the transcript, not in the title, so the excerpt carries the mark and
        // the title above has none of its own.
        QCOMPARE(textOf(const_cast<QQuickItem *>(second), u"excerptText"_s),
                 u"Buy <b>milk</b> and bread tomorrow"_s);
        auto *title = second->findChild<QQuickItem *>(u"titleText"_s);
        // A screen reader gets the plain title, without the escapes and marks meant for drawing.
        QCOMPARE(voxaly::test::accessibleName(title), u"Shopping <b>list</b> & more"_s);
        auto *clear = findItem(m_view->rootObject(), u"clearSearch"_s);
        QVERIFY(clear->isVisible());
        QCOMPARE(voxaly::test::accessibleRole(clear), QAccessible::Button);
        QCOMPARE(voxaly::test::accessibleName(clear), u"Clear search"_s);

        // The recording stays on top of the matches.
        QList<QQuickItem *> rows;
        QTRY_COMPARE((rows = itemsNamed(m_view->rootObject(), u"pendingRecording"_s)).size(), 1);
        QVERIFY(rows[0]->isVisible());
        QVERIFY(rows[0]->mapToScene({}).y() < tilesOf(m_list).front()->mapToScene({}).y());
        QCursor::setPos(m_view->mapToGlobal(QPoint(m_view->width() + 200, m_view->height() + 200)));
        voxaly::test::screenshot(m_view.get(), u"notes_search"_s);

        // A word found nowhere says so.
        for (const char c : {'x', 'y', 'z'})
            QTest::keyClick(m_view.get(), c);
        // The letters are added to those already typed, so the search is now for "milxyz".
        QTRY_COMPARE(m_list->property("count").toInt(), 0);
        // Kept for the end of the test, where the same item must be hidden again.
        const QList<QQuickItem *> none = itemsNamed(m_view->rootObject(), u"noMatches"_s);
        QCOMPARE(none.size(), 1);
        QTRY_VERIFY(none[0]->isVisible());

        // Esc clears the field and gives back the whole list, unmarked.
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTRY_COMPARE(field->property("text").toString(), QString());
        QTRY_COMPARE(m_list->property("count").toInt(), 3);
        QTRY_COMPARE(tilesOf(m_list).size(), 3);
        QTRY_COMPARE(textOf(tilesOf(m_list)[0], u"titleText"_s), u"Milk supplier call"_s);
        // Outside a search the title is passed on as it was stored, neither escaped nor marked,
        // and there is no excerpt.
        QTRY_COMPARE(textOf(tilesOf(m_list)[2], u"titleText"_s), u"Shopping <b>list</b> & more"_s);
        QCOMPARE(textOf(tilesOf(m_list)[2], u"excerptText"_s), QString());
        QVERIFY(!none[0]->isVisible());
        QVERIFY(!clear->isVisible());

        pending->remove(file);
        QTRY_COMPARE(itemsNamed(m_view->rootObject(), u"pendingRecording"_s).size(), 0);
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("notes");
        QTest::newRow("no notes") << 0;
        QTest::newRow("a few hundred notes") << 300;
    }

    void screenshots()
    {
        QFETCH(int, notes);
        const QString dir = qEnvironmentVariable("VOXALY_SCREENSHOT_DIR");
        // Without a target directory the test is skipped, not failed, so an ordinary run writes no
        // pictures here.
        if (dir.isEmpty())
            QSKIP("VOXALY_SCREENSHOT_DIR is not set");
        fill(notes);
        QTRY_COMPARE(m_list->property("count").toInt(), notes);
        // No row under the pointer, so none is drawn hovered.
        QCursor::setPos(m_view->mapToGlobal(QPoint(m_view->width() + 200, m_view->height() + 200)));
        // Lets events run for a moment, so that changes still under way are drawn before the
        // window is grabbed.
        QTest::qWait(300);
        const QString theme = voxaly::test::screenshotTheme();
        const QImage image = m_view->grabWindow();
        // The name holds theme and number of notes, such as note_list_dark_300.png, so the two
        // data rows do not overwrite each other.
        QVERIFY(image.save(dir + u"/note_list_%1_%2.png"_s.arg(theme).arg(notes)));
    }

private:
    // Null for a row that has no delegate just now, so a row must be scrolled into sight and the
    // result checked before use.
    QQuickItem *itemAt(int row) const
    {
        QQuickItem *cell = nullptr;
        QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, row));
        return cell;
    }

    // The positions of all rows the store holds for the user, which rewriteOwner() takes as the
    // rows to replace. When the rows cannot be had, the list is empty.
    static std::vector<qint64> allPositions()
    {
        std::vector<qint64> positions;
        if (const auto rows = NoteStore::rowsOf(kUser)) {
            for (const auto &row : *rows)
                positions.push_back(row.position);
        }
        return positions;
    }

    // Replaces the user's notes in one write instead of one addNote() per note, which makes lists
    // of 100000 workable. The store is written behind the controller's back, so the controller has
    // to load again afterwards. The last record is the newest: fill(300) puts note 299 in row 0. A
    // failed QVERIFY here leaves only fill(), not the calling test.
    void fill(int count)
    {
        std::vector<NoteStore::Record> records;
        static const QByteArray formats[] = {
            R"({"_id":"f1","emoji":"📝"})",
            R"({"_id":"f2","svg":"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 20'><circle cx='10' cy='10' r='8' fill='#0D9488'/></svg>"})",
            QByteArray(),
        };
        for (int i = 0; i < count; ++i)
            records.push_back(NoteController::recordOf(makeNote(i, formats[i % 3])));
        QVERIFY(NoteStore::rewriteOwner(kUser, allPositions(), records));
        QCoro::waitFor(NoteController::global()->loadUserIdAndNotes());
    }

    // Lives as long as the test object, so the data directory stays the same for all tests and is
    // deleted at the end.
    QTemporaryDir m_home;
    std::unique_ptr<QQuickView> m_view;
    // Owned by the view's item tree; valid from init() to cleanup().
    QQuickItem *m_list = nullptr;
};

QTEST_MAIN(NoteListTest)
#include "tst_note_list.moc"
