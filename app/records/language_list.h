/*
 * Holds one language record with optional members and lets it serve as a key in hash containers,
 * where the id alone decides equality.
 */
#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

#include "record_json.h"

namespace voxaly {

/// One language the service can transcribe or summarise in.
struct LanguageList
{
    std::optional<QString> id; ///< `_id`, the identity
    std::optional<QString> sCode;
    std::optional<QString> lCode;
    std::optional<QString> notes;
    std::optional<qint64> whisper;
    std::optional<qint64> chat;
    std::optional<QString> title;
    std::optional<bool> isFavourite;

    static LanguageList fromJson(const Json &json);
    Json toJson() const;

    // Records with the same id are equal even when other members differ, and so are two without an
    // id.
    friend bool operator==(const LanguageList &a, const LanguageList &b) { return a.id == b.id; }
};

inline size_t qHash(const LanguageList &model, size_t seed = 0) noexcept
{
    // An absent id hashes like an empty one, so equal records keep equal hashes.
    return ::qHash(model.id.value_or(QString()), seed);
}

} // namespace voxaly

template<> struct std::hash<voxaly::LanguageList>
{
    size_t operator()(const voxaly::LanguageList &m) const noexcept { return voxaly::qHash(m); }
};
