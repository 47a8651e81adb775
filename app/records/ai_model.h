#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

#include "record_json.h"

namespace voxaly {

/// An AI model the service can use.
struct AiModel
{
    std::optional<QString> title; ///< the name shown
    std::optional<QString> value; ///< the identifier; the identity

    static AiModel fromJson(const Json &json);
    Json toJson() const;

    friend bool operator==(const AiModel &a, const AiModel &b) { return a.value == b.value; }
};

inline size_t qHash(const AiModel &model, size_t seed = 0) noexcept
{
    return ::qHash(model.value.value_or(QString()), seed);
}

} // namespace voxaly

template<> struct std::hash<voxaly::AiModel>
{
    size_t operator()(const voxaly::AiModel &m) const noexcept { return voxaly::qHash(m); }
};
