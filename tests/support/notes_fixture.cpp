#include "notes_fixture.h"

#include <QCoroTask>
#include <QDBusConnection>

#include "note_controller.h"
#include "note_store.h"
#include "preferences_util.h"

namespace voxaly::test {

QString NotesFixture::setUp(const QString &userId)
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

void NotesFixture::deleteAllNotes()
{
    auto *notes = NoteController::global();
    while (notes->userNoteCount() > 0)
        QCoro::waitFor(notes->deleteNote(notes->userNoteAt(0)->id()));
    QCoro::waitFor(NoteStore::instance().idle());
}

std::optional<TranscriptModel> NotesFixture::stored(const QString &id)
{
    QCoro::waitFor(NoteStore::instance().idle());
    return QCoro::waitFor(NoteController::global()->getTranscriptByIdFromStorage(id));
}

} // namespace voxaly::test
