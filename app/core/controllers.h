#pragma once

#include <QObject>
#include <QQmlEngine>

#include "controller/note_controller.h"
#include "controller/pending_recording_controller.h"
#include "controller/recorder_controller.h"
#include "controller/settings_controller.h"
#include "controller/shortcut_controller.h"
#include "controller/sound_controller.h"
#include "controller/table_controller.h"
#include "controller/theme_controller.h"

namespace voxaly {

/// QML's way to the registered controllers. Each property looks the controller up in the
/// registry, registering it first when it is missing.
class Controllers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief The appearance and language controller.
    Q_PROPERTY(voxaly::ThemeController *theme READ theme CONSTANT)
    /// @brief The one recorder: recording state, clock and level feed.
    Q_PROPERTY(voxaly::RecorderController *recorder READ recorder CONSTANT)
    /// @brief The profile, format catalogue and sign-out controller.
    Q_PROPERTY(voxaly::SettingsController *settings READ settings CONSTANT)
    /// @brief The signed-in user's notes.
    Q_PROPERTY(voxaly::NoteController *notes READ notes CONSTANT)
    /// @brief Audio playback of notes: the loaded note, state, position and speed.
    Q_PROPERTY(voxaly::SoundController *sound READ sound CONSTANT)
    /// @brief The signed-in user's global shortcuts.
    Q_PROPERTY(voxaly::ShortcutController *shortcuts READ shortcuts CONSTANT)
    /// @brief The signed-in user's recordings that have not become notes yet.
    Q_PROPERTY(voxaly::PendingRecordingController *pendingRecordings READ pendingRecordings CONSTANT)
    /// @brief The table editor's table. Registered by the first lookup and released when the
    /// screen that was on top then leaves, so each opening of the editor gets a fresh one.
    Q_PROPERTY(voxaly::TableController *table READ table CONSTANT)
public:
    static Controllers &instance();
    static Controllers *create(QQmlEngine *, QJSEngine *);

    ThemeController *theme() const;
    RecorderController *recorder() const;
    SettingsController *settings() const;
    NoteController *notes() const;
    SoundController *sound() const;
    TableController *table() const;
    ShortcutController *shortcuts() const;
    PendingRecordingController *pendingRecordings() const;

private:
    Controllers() = default;
};

} // namespace voxaly
