#pragma once

#include <QObject>

namespace voxaly {

class PendingRecordingController;
class RecordingsHousekeeping;

/// Shows what the pending recordings report (the question before one is deleted, and the notice
/// when it could not be) and the question and answer of removing old audio. The application makes one beside
/// its root view.
class PendingRecordingsPresenter : public QObject
{
    Q_OBJECT
public:
    explicit PendingRecordingsPresenter(QObject *parent = nullptr);

private:
    void attach(PendingRecordingController *pending);
    static void confirmRemoval(PendingRecordingController *pending, const QString &file);
    void attach(RecordingsHousekeeping *housekeeping);
    static void confirmCleanup(RecordingsHousekeeping *housekeeping, int days, int files, qint64 bytes);
};

} // namespace voxaly
