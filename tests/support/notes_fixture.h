#pragma once

// A signed-in user's notes in a data folder of the test's own, and a notification server of the
// test's: saving a note posts "Note Updated", and without a server of ours the session bus would
// start the desktop's, which then keeps the name from every later test.

#include <QCoroTask>
#include <QDBusConnection>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "controller/note_controller.h"
#include "recording_notification_server.h"
#include "service/note_store.h"
#include "service/preferences_util.h"

namespace voxaly::test {

class NotesFixture
{
public:
    /// For initTestCase: signs @p userId in and loads the notes. Empty on success, else what
    /// is missing.
    QString setUp(const QString &userId)
    {
        if (!m_home.isValid())
            return QStringLiteral("no temporary folder");
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        if (!QDBusConnection::sessionBus().isConnected())
            return QStringLiteral("needs a session bus (scripts/with-testenv.sh)");
        m_notifications = std::make_unique<RecordingNotificationServer>();
        if (!m_notifications->start())
            return QStringLiteral("the notification server could not start");
        QCoro::waitFor(PreferencesUtil::saveUserId(userId));
        QCoro::waitFor(NoteController::global()->loadUserIdAndNotes());
        return {};
    }

    RecordingNotificationServer &notifications() { return *m_notifications; }

    /// Deletes every note of the user and waits until the store has written.
    static void deleteAllNotes()
    {
        auto *notes = NoteController::global();
        while (notes->userNoteCount() > 0)
            QCoro::waitFor(notes->deleteNote(notes->userNoteAt(0)->id()));
        QCoro::waitFor(NoteStore::instance().idle());
    }

    /// The note with @p id as the store holds it once every write has landed.
    static std::optional<TranscriptModel> stored(const QString &id)
    {
        QCoro::waitFor(NoteStore::instance().idle());
        return QCoro::waitFor(NoteController::global()->getTranscriptByIdFromStorage(id));
    }

private:
    QTemporaryDir m_home;
    std::unique_ptr<RecordingNotificationServer> m_notifications;
};

} // namespace voxaly::test
