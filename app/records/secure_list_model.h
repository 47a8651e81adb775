#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "record_json.h"
#include "secure_model.h"

namespace voxaly {

/// One page of the format catalogue.
struct SecureListModel
{
    Json s; ///< the service's status
    std::optional<std::vector<SecureModel>> d;
    Json page;
    Json limit;
    Json totalPages;
    Json count;

    static SecureListModel fromJson(const Json &json);
    Json toJson() const;
};

/// Parses @p text, which must hold an object, as a catalogue page. Throws on failure.
SecureListModel secureListModelFromJson(const QString &text);

} // namespace voxaly
