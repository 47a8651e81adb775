// Coming back from the recorder to the notes list, as a user does: after a discarded recording
// the notes list still answers Escape with the exit question, and after a failed upload what
// went wrong stays on screen until the user has read it.
//
// Run inside scripts/with-testenv.sh (X server, D-Bus session, keyring, PulseAudio).

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>

#include "host_under_test.h"
#include "preference_store.h"
#include "recording_notification_server.h"
#include "secure_store.h"
#include "system_walk.h"
#include "test_devserver.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::SystemWalk;
using voxaly::test::waitUntil;
using voxaly::test::X11Driver;

namespace {
constexpr int kStepTimeout = HostUnderTest::StepTimeout;
}

class BackToNotesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void escapeAsksToExitAfterADiscard();
    void failedUploadStaysOnScreen_data();
    void failedUploadStaysOnScreen();

private:
    SystemWalk m_walk;
};

void BackToNotesTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop(SystemWalk::Sound))
        QSKIP(why);
    const QString missing = m_walk.prepare({u"xdotool"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));

    // A user signed in earlier.
    QVERIFY(!m_walk.devserver.storeSignedInUser(u"Bea Back"_s, u"bea@example.test"_s).isEmpty());

    QVERIFY2(m_walk.startAtNotes(HostUnderTest::environment(m_walk.devserver.origin())),
             qPrintable(m_walk.describe()));
}

void BackToNotesTest::cleanupTestCase()
{
    m_walk.host.stop();
}

void BackToNotesTest::escapeAsksToExitAfterADiscard()
{
    m_walk.notifications.calls.clear();
    QVERIFY2(m_walk.startRecording(), qPrintable(m_walk.describe()));
    const qsizetype before = m_walk.host.screens().size();
    QVERIFY2(m_walk.host.press(u"Discard Recording"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.press(u"Discard"_s, u"push button"_s, HostUnderTest::Topmost),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForScreen(u"MainHomeScreen"_s, before), qPrintable(m_walk.host.describe()));

    QVERIFY(X11Driver::key(u"Escape"_s));
    QVERIFY2(m_walk.host.waitForNode(u"Are you sure you want to exit the app?"_s).has_value(),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.press(u"Cancel"_s, {}, HostUnderTest::Topmost), qPrintable(m_walk.host.describe()));
    QVERIFY(waitUntil(
        [&] { return !m_walk.host.findNode(u"Are you sure you want to exit the app?"_s).has_value(); },
        kStepTimeout));
    QVERIFY(m_walk.host.isRunning());
}

void BackToNotesTest::failedUploadStaysOnScreen_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("shown"); // a text on screen afterwards
    QTest::newRow("service error") << uR"(status=500;body={"message":"The service broke."})"_s
                                   << u"The service broke."_s;
    QTest::newRow("dropped connection") << u"drop"_s << u"Got it"_s;
}

void BackToNotesTest::failedUploadStaysOnScreen()
{
    QFETCH(QString, fault);
    QFETCH(QString, shown);
    // Every attempt: Qt sends a request again once when the connection closes under it.
    QVERIFY(m_walk.devserver.queueFault(u"/v1/transcript/extension"_s, fault, 0));
    auto clear = qScopeGuard([this] { m_walk.devserver.clearFaults(); });

    m_walk.notifications.calls.clear();
    QVERIFY2(m_walk.startRecording(), qPrintable(m_walk.describe()));
    QTest::qWait(1000);
    QVERIFY2(m_walk.host.press(u"Stop Recording"_s, u"push button"_s), qPrintable(m_walk.host.describe()));
    // Read after the stop has come back to the notes.
    QVERIFY2(waitUntil(
                 [&] {
                     return m_walk.host.findNode(shown).has_value() &&
                            m_walk.host.findNode(u"All Notes"_s, u"page tab"_s).has_value() &&
                            !m_walk.host.findNode(u"Stop Recording"_s).has_value();
                 },
                 SystemWalk::NoteTimeout),
             qPrintable(m_walk.host.describe()));
    if (shown == u"Got it"_s) {
        // A dialog stays until the user closes it.
        QTest::qWait(1000);
        QVERIFY2(m_walk.host.findNode(shown).has_value(), qPrintable(m_walk.host.describe()));
        QVERIFY(m_walk.host.press(shown, {}, HostUnderTest::Topmost));
        QVERIFY(waitUntil([&] { return !m_walk.host.findNode(shown).has_value(); }, kStepTimeout));
    }
}

QTEST_MAIN(BackToNotesTest)
#include "tst_back_to_notes.moc"
