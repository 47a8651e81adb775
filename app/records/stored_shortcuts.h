#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "record_json.h"
#include "shortcut_model.h"

namespace voxaly {

/// The preference that keeps every user's shortcut bindings: a JSON object from user id to the
/// text of that user's JSON list of bindings.
namespace StoredShortcuts {

/// The object the stored text holds: an empty one when nothing is stored, nothing when the text
/// is not a JSON object.
std::optional<Json> objectOf(const std::optional<QString> &stored);

/// @p userId's bindings in the stored text; nothing when none are stored for them. Throws when
/// their entry cannot be read (RecordError, or nlohmann::json's exceptions).
std::optional<QList<ShortcutModel>> bindingsOf(const std::optional<QString> &stored, const QString &userId);

/// The text to store for @p userId's @p bindings; other users' entries stay as they are, an
/// unreadable text holds nobody's any more.
QString withBindings(const std::optional<QString> &stored, const QString &userId,
                     const QList<ShortcutModel> &bindings);

} // namespace StoredShortcuts
} // namespace voxaly
