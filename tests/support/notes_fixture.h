#pragma once

// A signed-in user's notes in a data folder of the test's own, and a notification server of the
// test's: saving a note posts "Note Updated", and without a server of ours the session bus would
// start the desktop's, which then keeps the name from every later test.

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "recording_notification_server.h"
#include "transcript_model.h"

namespace voxaly::test {

class NotesFixture
{
public:
    /// For initTestCase: signs @p userId in and loads the notes. Empty on success, else what
    /// is missing.
    QString setUp(const QString &userId);

    RecordingNotificationServer &notifications() { return *m_notifications; }

    /// Deletes every note of the user and waits until the store has written.
    static void deleteAllNotes();

    /// The note with @p id as the store holds it once every write has landed.
    static std::optional<TranscriptModel> stored(const QString &id);

private:
    QTemporaryDir m_home;
    std::unique_ptr<RecordingNotificationServer> m_notifications;
};

} // namespace voxaly::test
