#pragma once

#include <QObject>

namespace voxaly {

/// Shows what the recorders and the transcriptions report (RecordingEvents,
/// TranscriptionEvents): the screen a user is taken to after a stop, a discard or a failed
/// request, and the notices that say why. It also names the screen an upload's progress shows
/// on. The application makes one beside its root view.
class RecordingPresenter : public QObject
{
    Q_OBJECT
public:
    explicit RecordingPresenter(QObject *parent = nullptr);
    ~RecordingPresenter() override;
};

} // namespace voxaly
