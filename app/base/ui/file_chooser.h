#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace voxaly::FileChooser {

enum class Mode { SaveFile, OpenFile, Folder };

/// Asks the user for a file or folder with the desktop's standard dialog (the desktop portal's
/// when Qt's platform theme uses it) and completes once it is closed: the path chosen, or
/// nothing when the user cancelled. @p suggested names the file offered for saving;
/// @p filter is a Qt name filter ("Markdown (*.md)").
QCoro::Task<std::optional<QString>> choose(Mode mode, QString title, QString suggested = {},
                                           QString filter = {});

/// The dialog's object name, by which tests find it.
inline constexpr auto kObjectName = "fileChooserDialog";

} // namespace voxaly::FileChooser
