#pragma once

// The walk that the system tests take through the host program as a user does: the desktop it
// needs, a spoken sentence for the microphone, and the steps from the notes list to the
// recorder, a note's screen and the format picker and back. Each step waits as a user waits
// (for the screen, the notification, the answer) and says only whether it got there; the
// test asserts, with describe() for why.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "host_under_test.h"
#include "recording_notification_server.h"
#include "test_devserver.h"

namespace voxaly::test {

class SystemWalk
{
public:
    /// A note's way through the service, whose speech recognition is slow on a busy machine.
    static constexpr int NoteTimeout = 120000;

    enum Needs { Screen, Sound };

    /// Why this is not the test desktop of scripts/with-testenv.sh (X server and session bus,
    /// with @p needs Sound also the sound server), for QSKIP; nullptr when it is.
    static const char *absentDesktop(Needs needs = Screen);

    /// The desktop's notification server while the program runs: without an owner the bus would
    /// start one of its own, which would keep the name from the tests after this one.
    RecordingNotificationServer notifications;
    TestDevserver devserver;
    /// Declared last, so that it ends first.
    HostUnderTest host;

    /// What keeps the walk from running here (the program, the accessibility bus, the X tools
    /// and @p tools), having taken the desktop's notification server and started the service:
    /// empty when nothing does. Also gives the test the program's names, so that both open the
    /// same preference database.
    QString prepare(const QStringList &tools = {});

    /// A user who signed in on this computer earlier and chose no default format, so that
    /// recordings come back as plain transcripts: the user's id, empty on failure.
    QString signedInWithoutDefaultFormat(const QString &name, const QString &email);

    /// With VOXALY_FLOW_DARK set, the program shows the walk in its dark theme, for the
    /// screenshots.
    static void darkThemeWhenAsked();

    /// Speaks @p sentence into a sound file of the walk's own, for speak().
    bool makeSpeech(const QString &sentence);
    /// Plays that sentence into the virtual microphone, until it has been said.
    bool speak() const;

    /// Starts the program in @p env and waits for the notes list.
    bool startAtNotes(const QProcessEnvironment &env);

    /// From the notes list: the record button, the recorder's screen, and the notification
    /// that it records.
    bool startRecording();
    /// The recorder's stop button, and the notification that it stopped.
    bool stopRecording();
    /// From the notes list: starts recording, speaks, stops and waits for the notes list again.
    bool recordNote();

    /// Opens the note of row @p row (top: 0) and waits for its screen.
    bool openNote(int row);
    /// From a screen over the notes list: Back, and the notes list again.
    bool backToNotes();

    /// From a note's screen: the format picker, searched for @p search until the other
    /// formats have gone.
    bool chooseFormat(const QString &search);
    /// In the picker: Generate, and the notification that the result is in.
    bool generate();

    /// What shows, what was logged and what was told, for failure messages.
    QString describe() const;
    /// The names of the notes list's rows, top first.
    QStringList rowTitles() const;

private:
    QTemporaryDir m_dir;
    QString m_speech;
};

} // namespace voxaly::test
