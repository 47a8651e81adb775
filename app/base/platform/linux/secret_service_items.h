#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace voxaly {

/// How many Secret Service items, locked ones included, hold @p key of @p service as QtKeychain
/// files them; nothing when no Secret Service answers. A locked item cannot be read or removed,
/// and QtKeychain reports it as missing: this tells the two apart without unlocking anything.
QCoro::Task<std::optional<int>> storedSecretItems(QString service, QString key);

} // namespace voxaly
