// What the recording presenter makes of the recorders' and transcriptions' reports: the screen
// the user is left on and the notice that says why, and the screen an upload shows its progress
// on. Without a presenter the reports move nothing.

#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "navigator.h"
#include "notice_queue.h"
#include "recording_events.h"
#include "recording_presenter.h"
#include "transcription_events.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

// Flattens the navigator's stack into names, bottom first, with each dialog written as "(dialog)",
// so that a whole stack can be compared with a list.
QStringList screens()
{
    QStringList names;
    for (const Navigator::Route &route : Navigator::instance().stack())
        names << (route.dialog ? u"(dialog)"_s : route.screen);
    return names;
}

// Emits the signal that belongs to a row's event name, in place of a real recorder or
// transcription. A name not listed here emits nothing.
void report(const QString &event)
{
    if (event == u"discarded"_s)
        Q_EMIT RecordingEvents::instance().discarded();
    else if (event == u"handed on"_s)
        Q_EMIT RecordingEvents::instance().handedOn();
    else if (event == u"request failed"_s)
        Q_EMIT TranscriptionEvents::instance().requestFailed(u"the service broke"_s);
    else if (event == u"no note"_s)
        Q_EMIT TranscriptionEvents::instance().answeredWithoutNote();
    else if (event == u"refused"_s)
        Q_EMIT TranscriptionEvents::instance().refused(u"Please select a format first"_s);
}

} // namespace

// Builds a screen stack, emits a report and compares the stack and the notices afterwards. The
// navigator, the notice queue and the event objects are singletons shared by all tests, so
// showScreens() rebuilds the stack each time and a presenter lives only as long as the test needs
// it.
class RecordingPresenterTest : public QObject
{
    Q_OBJECT

    static void showScreens(const QStringList &names)
    {
        Navigator &navigator = Navigator::instance();
        navigator.reset();
        // The first name becomes the bottom page; the others are pushed or opened on top of it in
        // order.
        navigator.setFirstPage(names.first());
        for (const QString &name : names.mid(1)) {
            if (name == u"(dialog)"_s)
                navigator.openDialog();
            else
                navigator.push(name);
        }
        // Checks the starting point, so a wrong stack is not mistaken for an effect of the report.
        QCOMPARE(screens(), names);
    }

private Q_SLOTS:
    void init() { NoticeQueue::instance().clear(); }

    void screenSteps_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("notice"); // "title: message", or empty for none

        const QString home = u"MainHomeScreen"_s;
        const QString recorder = u"RecorderScreen"_s;
        const QString note = u"NoteDetailScreen"_s;
        const QString dialog = u"(dialog)"_s;
        // A discard goes all the way home, past the note below the recorder as well.
        QTest::newRow("a discard leaves the home screen alone")
            << u"discarded"_s << QStringList{home, note, recorder} << QStringList{home} << QString();
        QTest::newRow("a transcribed recording leaves its screen")
            << u"handed on"_s << QStringList{home, recorder} << QStringList{home} << QString();
        // Only the recorder screen is taken out, from beneath the dialog: home, recorder, dialog
        // becomes home, dialog.
        QTest::newRow("a dialog telling how it went stays")
            << u"handed on"_s << QStringList{home, recorder, dialog} << QStringList{home, dialog}
            << QString();
        // Here there is no recorder screen to leave, and home must not be removed in its place.
        QTest::newRow("the first screen is never left")
            << u"handed on"_s << QStringList{home} << QStringList{home} << QString();
        QTest::newRow("a failed request goes home and says why")
            << u"request failed"_s << QStringList{home, recorder} << QStringList{home}
            << u"Error: Error during transcription: the service broke"_s;
        QTest::newRow("an answer without a note goes home silently")
            << u"no note"_s << QStringList{home, note} << QStringList{home} << QString();
        // Unlike a failed request, a refusal leaves the stack as it is and only shows the notice.
        QTest::newRow("a refusal says why where the user is")
            << u"refused"_s << QStringList{home, note} << QStringList{home, note}
            << u"Error: Please select a format first"_s;
    }

    void screenSteps()
    {
        QFETCH(QString, event);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, notice);

        QStringList notices;
        // Context object of the connection: it is destroyed at the end of the row, before the list
        // the lambda writes to, and so ends the connection in time.
        QObject listening;
        connect(&NoticeQueue::instance(), &NoticeQueue::noticeShown, &listening,
                [&](const QString &title, const QString &message) { notices << title + u": "_s + message; });

        // Without a presenter the report reaches nobody.
        showScreens(before);
        report(event);
        QCOMPARE(screens(), before);
        QCOMPARE(notices, QStringList());

        // Created only now, so the same report is sent once without a presenter and once with one,
        // on an unchanged stack.
        auto presenter = std::make_unique<RecordingPresenter>();
        report(event);
        QCOMPARE(screens(), after);
        // Polled, since a notice may be shown later than the report that caused it.
        QTRY_COMPARE(notices, notice.isEmpty() ? QStringList() : QStringList{notice});
    }

    // The screen is asked for anew on each call, so the answer follows the top of the stack.
    void uploadsShowOnTheTopScreen()
    {
        Navigator &navigator = Navigator::instance();
        showScreens({u"MainHomeScreen"_s, u"RecorderScreen"_s});
        QCOMPARE(RecordingEvents::instance().screenForUpload(), std::nullopt);
        {
            // The inner block limits the presenter's life, so the last check runs after its
            // destruction.
            RecordingPresenter presenter;
            QVERIFY(navigator.topId().has_value());
            QCOMPARE(RecordingEvents::instance().screenForUpload(), navigator.topId());
            // With another screen on top, the answer must change to that screen's id.
            navigator.push(u"NoteDetailScreen"_s);
            QCOMPARE(RecordingEvents::instance().screenForUpload(), navigator.topId());
        }
        // Once the presenter is gone there is no screen to show progress on.
        QCOMPARE(RecordingEvents::instance().screenForUpload(), std::nullopt);
    }
};

QTEST_MAIN(RecordingPresenterTest)
#include "tst_recording_presenter.moc"
