#pragma once

#include <QSet>
#include <QString>

#include "transcript_model.h"

namespace voxaly::NoteExport {

/// A note as a Markdown document: its title, its date, its summary and its transcript.
QString markdownOf(const TranscriptModel &note);

/// A file name made from @p title that every desktop file system takes: no path separator,
/// control character or leading dot, not too long, "Note" when nothing is left. The name with
/// @p extension is not in @p taken (compared without case), which then holds it.
QString uniqueFileName(const QString &title, const QString &extension, QSet<QString> &taken);

} // namespace voxaly::NoteExport
