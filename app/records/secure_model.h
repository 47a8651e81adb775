#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "record_json.h"

namespace voxaly {

/// One output format ("prompt") of the service's format catalogue. Most members are kept
/// exactly as received, because the catalogue goes back to the service unchanged.
struct SecureModel
{
    Json id; ///< `_id`, the identity
    Json userId;
    Json title;
    Json emoji;
    std::optional<bool> isOpen;
    Json svg;
    Json description;
    Json info;
    Json catId;
    Json isActive;
    Json v; ///< `__v`
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;
    Json identifier;
    Json isfavourite;
    Json cat;
    Json category;
    Json catIdentifier;

    static SecureModel fromJson(const Json &json);
    Json toJson() const;

    /// The members as text for display and grouping; empty when absent, JSON text when not a text.
    QString idText() const { return textOf(id); }
    QString titleText() const { return textOf(title); }
    QString categoryText() const { return textOf(category); }
    QString emojiText() const { return textOf(emoji); }
    QString svgText() const { return textOf(svg); }
    static QString textOf(const Json &value);

    friend bool operator==(const SecureModel &a, const SecureModel &b) { return a.id == b.id; }
};

size_t qHash(const SecureModel &model, size_t seed = 0) noexcept;

} // namespace voxaly

template<> struct std::hash<voxaly::SecureModel>
{
    size_t operator()(const voxaly::SecureModel &m) const noexcept { return std::hash<voxaly::Json>()(m.id); }
};
