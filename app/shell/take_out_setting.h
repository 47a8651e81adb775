#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace voxaly {

/// The Settings rows that take notes out and back in, and the recordings folder's: each asks
/// for a place with the standard dialog, then hands it to the controller that does the work.
class TakeOutSetting : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit TakeOutSetting(QObject *parent = nullptr);

    /// @brief "Export all notes…": a folder, then every note into it.
    Q_INVOKABLE void exportAll();
    QCoro::Task<> exportAllTask();
    /// @brief "Back up…": a file, then the backup archive into it.
    Q_INVOKABLE void backUp();
    QCoro::Task<> backUpTask();
    /// @brief "Restore…": a backup archive, then its notes back.
    Q_INVOKABLE void restore();
    QCoro::Task<> restoreTask();
    /// @brief Opens the recordings folder in the desktop's file manager (made when missing).
    Q_INVOKABLE void openRecordingsFolder();

    /// The file name a backup made now is offered under.
    static QString backupName();
};

} // namespace voxaly
