#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

#include "image_cache.h"
#include "notes_presenter.h"
#include "pending_recordings_presenter.h"
#include "presenter.h"
#include "recording_presenter.h"
#include "shortcuts_presenter.h"

class QQmlApplicationEngine;
class QQmlComponent;

namespace voxaly {

class SingleInstance;
class WindowGeometry;

/// The application's entry: command line, single instance, then the start-up sequence.
class AppMain : public QObject
{
    Q_OBJECT
public:
    AppMain();
    ~AppMain() override;

    /// Handles --help, --version and hand-over to a running instance. Returns the exit status
    /// when this process should end now.
    std::optional<int> handleCommandLine(const QStringList &arguments);
    /// Starts the start-up sequence without waiting for it.
    void start();
    /// The start-up sequence; completes when the root view has been started. When a step fails,
    /// the process tells why and ends with status 1.
    QCoro::Task<> main();

    QQmlApplicationEngine *engine() const { return m_engine.get(); }

Q_SIGNALS:
    void callbackUrlReceived(const QString &url);

private:
    void onMessage(const QStringList &arguments);
    /// Hands a remote-control command to the running instance and prints its answer; the
    /// process's exit status.
    int askRunningInstance(const QStringList &command);
    /// Tells why the start failed (error output, and a notification on the desktop), lets go of
    /// the instance socket and ends the process with status 1.
    QCoro::Task<> failStart(QString reason);
    /// Starts compiling @p url on the engine's loader thread while this one goes on.
    void prepareView(const QUrl &url);
    std::unique_ptr<SingleInstance> m_instance;
    ImageCacheFactory m_imageCache;
    /// Show what the services and the controllers report, for the root view's whole life.
    Presenter m_presenter;
    NotesPresenter m_notesPresenter;
    PendingRecordingsPresenter m_pendingRecordingsPresenter;
    ShortcutsPresenter m_shortcutsPresenter;
    /// Shows what the recorders and transcriptions report, likewise.
    RecordingPresenter m_recordingPresenter;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    /// Views compiling ahead of their first use, held until the first frame is on screen.
    std::vector<std::unique_ptr<QQmlComponent>> m_preparedViews;
    std::unique_ptr<WindowGeometry> m_geometry;
};

} // namespace voxaly
