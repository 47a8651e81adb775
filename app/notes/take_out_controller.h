#pragma once

#include <QCoroTask>
#include <QQmlEngine>
#include <QString>

#include "controller.h"
#include "note_archive.h"

namespace voxaly {

/// Takes the signed-in user's notes out of the program and back in: one note as Markdown, its
/// audio, every note to a folder, and a backup archive (notes.json, audio/ID.m4a,
/// shortcuts.json) that a restore brings back.
///
/// A restore reads the whole archive before it changes anything; a note already here keeps its
/// local version unless the backup's is newer (by updatedAt, else createdAt), and each note it
/// brings goes through NoteController like any other change. It shows nothing itself: it tells
/// what came of each action through `done` and `failed`.
class TakeOutController : public Controller
{
    Q_OBJECT
    /// @brief True while an export, a backup or a restore runs.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    TakeOutController() = default;
    static TakeOutController *global();

    bool busy() const { return m_busy; }

    /// How many notes a restore brought, changed and left as they were.
    struct Restored
    {
        int added = 0;
        int updated = 0;
        int kept = 0;
        int audio = 0;
    };

    /// Each returns whether it did what it was asked, having told so through done or failed.
    QCoro::Task<bool> exportNote(QString id, QString path);
    QCoro::Task<bool> saveAudio(QString id, QString path);
    /// One Markdown file per note in @p folder, and its audio beside it; no file there is
    /// overwritten.
    QCoro::Task<bool> exportAll(QString folder);
    QCoro::Task<bool> backUp(QString path);
    QCoro::Task<std::optional<Restored>> restore(QString path);

    /// The sizes a restore accepts; for tests.
    void setLimits(NoteArchive::Limits limits) { m_limits = limits; }

    /// The preference key of the shortcut bindings, as the shortcuts module stores them.
    static inline const QString kShortcutsKey = QStringLiteral("user_shortcuts");

Q_SIGNALS:
    void busyChanged();
    void done(const QString &title, const QString &message);
    void failed(const QString &title, const QString &reason);
    /// A restore wrote the user's shortcut bindings.
    void shortcutsRestored();

private:
    void setBusy(bool busy);
    QCoro::Task<std::optional<Restored>> restoreArchive(QString path);

    bool m_busy = false;
    NoteArchive::Limits m_limits;
};

struct TakeOutControllerInQml
{
    Q_GADGET
    QML_FOREIGN(voxaly::TakeOutController)
    QML_NAMED_ELEMENT(TakeOutController)
    QML_SINGLETON
public:
    static TakeOutController *create(QQmlEngine *, QJSEngine *)
    {
        return qmlSingleton(TakeOutController::global());
    }
};

} // namespace voxaly
