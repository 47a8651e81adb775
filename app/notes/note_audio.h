#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>

#include <optional>

#include "transcript_model.h"

namespace voxaly::NoteAudio {

/// Where recordings are made: VoxalyRecordings in the documents folder.
QString recordingsFolder();
/// Where copies of notes' audio brought in from a backup are kept: a folder of the user's own
/// under the data folder, so that two users restoring one backup never share a file.
QString keptFolder(const QString &owner);
/// Whether @p id may name a file: letters, digits, '-' and '_', at most 64 of them.
bool isPlainId(const QString &id);
/// The kept copy of @p note's audio for @p owner, used or not.
QString keptPathOf(const QString &owner, const QString &id);

/// The file on this computer that holds @p note's audio: a kept copy, else the recording that
/// became the note (its owner's own); nothing when neither exists.
std::optional<QString> localFileOf(const TranscriptModel &note);

/// The most of a note's audio that is read into memory or fetched to this computer.
inline constexpr qint64 audioLimit = qint64(512) << 20;

/// The request for the service's copy of a note's audio, @p file under the file address, as
/// every fetch of it is made.
QNetworkRequest serviceRequest(const QString &file);

/// @p note's audio: from a file on this computer, else from the service's copy; nothing when
/// it has none or it could not be read.
QCoro::Task<std::optional<QByteArray>> bytesOf(TranscriptModel note);

} // namespace voxaly::NoteAudio
