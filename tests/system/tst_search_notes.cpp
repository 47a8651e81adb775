// Finding a note as a user does, against the development service: record two notes, give them
// titles of their own, search the notes list for a word of one (Ctrl+F, typed), see only that
// note, then Esc and see both again.
//
// Run inside scripts/with-testenv.sh (X server, D-Bus session, keyring, PulseAudio).

#include <QTest>

#include "host_under_test.h"
#include "system_steps.h"
#include "system_walk.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::AccessibleNode;
using voxaly::test::HostUnderTest;
using voxaly::test::rowActions;
using voxaly::test::shot;
using voxaly::test::SystemWalk;
using voxaly::test::typeText;
using voxaly::test::waitUntil;
using voxaly::test::X11Driver;

namespace {
constexpr int kStepTimeout = HostUnderTest::StepTimeout;
const QString kSpeech = u"Remember to buy milk and bread tomorrow morning"_s;
} // namespace

class SearchNotesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void searchFindsOnlyTheMatchingNote();

private:
    /// Records a note and names it @p title from its screen.
    bool recordNamed(const QString &title, int notesBefore);

    SystemWalk m_walk;
};

void SearchNotesTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop(SystemWalk::Sound))
        QSKIP(why);
    const QString missing = m_walk.prepare({u"espeak-ng"_s, u"paplay"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    QVERIFY(!m_walk.signedInWithoutDefaultFormat(u"Sam Search"_s, u"sam@example.test"_s).isEmpty());
    QVERIFY(m_walk.makeSpeech(kSpeech));
}

void SearchNotesTest::cleanupTestCase()
{
    m_walk.host.stop();
}

bool SearchNotesTest::recordNamed(const QString &title, int notesBefore)
{
    if (!m_walk.recordNote() ||
        !waitUntil([&] { return m_walk.rowTitles().size() == notesBefore + 1; }, SystemWalk::NoteTimeout) ||
        !m_walk.openNote(0) || !m_walk.host.press(u"Title"_s) || !X11Driver::key(u"ctrl+a"_s) ||
        !typeText(title) || !m_walk.host.press(u"Save Title"_s) ||
        !waitUntil([&] { return !m_walk.host.findNode(u"Save Title"_s); }, kStepTimeout) ||
        !m_walk.notifications.waitNotified(u"Note Updated"_s))
        return false;
    return m_walk.backToNotes() &&
           waitUntil([&] { return m_walk.rowTitles().value(0) == title; }, kStepTimeout);
}

void SearchNotesTest::searchFindsOnlyTheMatchingNote()
{
    QVERIFY2(m_walk.startAtNotes(HostUnderTest::environment(m_walk.devserver.origin())),
             qPrintable(m_walk.describe()));
    QVERIFY2(recordNamed(u"Errands for Friday"_s, 0), qPrintable(m_walk.describe()));
    QVERIFY2(recordNamed(u"Garden plans"_s, 1), qPrintable(m_walk.describe()));
    QCOMPARE(m_walk.rowTitles(), (QStringList{u"Garden plans"_s, u"Errands for Friday"_s}));

    // Ctrl+F, then a prefix of a word of one title, typed in another case.
    QVERIFY(X11Driver::key(u"ctrl+f"_s));
    QVERIFY(typeText(u"ERRAND"_s));
    QVERIFY2(
        waitUntil([&] { return m_walk.rowTitles() == QStringList{u"Errands for Friday"_s}; }, kStepTimeout),
        qPrintable(m_walk.rowTitles().join(u", "_s) + m_walk.host.describe()));
    shot(u"search-found"_s);

    // Esc: the whole list again.
    QVERIFY(X11Driver::key(u"Escape"_s));
    QVERIFY2(waitUntil([&] { return m_walk.rowTitles().size() == 2; }, kStepTimeout),
             qPrintable(m_walk.rowTitles().join(u", "_s) + m_walk.host.describe()));
    QCOMPARE(m_walk.rowTitles(), (QStringList{u"Garden plans"_s, u"Errands for Friday"_s}));
}

QTEST_MAIN(SearchNotesTest)
#include "tst_search_notes.moc"
