#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

#include "date_time.h"
#include "record_json.h"
#include "secure_model.h"

namespace voxaly {

/// Container tags of a note's audio file.
struct Tags
{
    std::optional<QString> majorBrand;
    std::optional<QString> minorVersion;
    std::optional<QString> compatibleBrands;
    std::optional<QString> encoder;

    static Tags fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const Tags &) const = default;
};

/// Technical data of a note's audio file, as the service's media probe reports it.
struct Metadata
{
    std::optional<QString> filename;
    std::optional<qint64> nbStreams;
    std::optional<qint64> nbPrograms;
    std::optional<QString> formatName;
    std::optional<QString> formatLongName;
    std::optional<double> startTime;
    std::optional<double> duration; ///< seconds
    std::optional<qint64> size;     ///< bytes
    std::optional<qint64> bitRate;
    std::optional<qint64> probeScore;
    std::optional<Tags> tags;

    static Metadata fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const Metadata &) const = default;
};

/// The client that made a note.
struct UserAgent
{
    std::optional<QString> browser;
    std::optional<QString> os;
    std::optional<QString> deviceType;
    std::optional<QString> version;
    std::optional<QString> raw;

    static UserAgent fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const UserAgent &) const = default;
};

/// One note. Every note read has an id (a fresh UUID when the JSON has none) and a title.
struct TranscriptModel
{
    QString title;
    std::optional<QString> userId;
    std::optional<QString> text;
    std::optional<double> duration; ///< seconds
    std::optional<QString> via;
    std::optional<QString> file;    ///< audio file name under the service's file/ address
    std::optional<QString> summary; ///< Markdown
    std::optional<Metadata> metadata;
    std::optional<SecureModel> format;
    std::optional<QString> status;
    std::optional<QString> noteStatus;
    std::optional<QString> language;
    std::optional<UserAgent> userAgent;
    QString id;                        ///< `_id`
    std::optional<DateTime> createdAt; ///< local time
    std::optional<DateTime> updatedAt; ///< local time
    std::optional<qint64> v;           ///< `__v`

    /// Throws RecordError when a value has the wrong JSON type.
    static TranscriptModel fromJson(const Json &json);
    Json toJson() const;

    /// The title a note gets from its received title and summary.
    static QString titleFrom(const std::optional<QString> &title, const std::optional<QString> &summary);

    friend bool operator==(const TranscriptModel &a, const TranscriptModel &b) { return a.id == b.id; }
};

inline size_t qHash(const TranscriptModel &model, size_t seed = 0) noexcept
{
    return ::qHash(model.id, seed);
}

} // namespace voxaly

template<> struct std::hash<voxaly::TranscriptModel>
{
    size_t operator()(const voxaly::TranscriptModel &m) const noexcept { return voxaly::qHash(m); }
};
