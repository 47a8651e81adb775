#pragma once

#include <QObject>

namespace voxaly {

class PendingRecordingController;

/// Shows what the pending recordings report: the question before one is deleted, and the notice
/// when it could not be. The application makes one beside its root view.
class PendingRecordingsPresenter : public QObject
{
    Q_OBJECT
public:
    explicit PendingRecordingsPresenter(QObject *parent = nullptr);

private:
    void attach(PendingRecordingController *pending);
    static void confirmRemoval(PendingRecordingController *pending, const QString &file);
};

} // namespace voxaly
