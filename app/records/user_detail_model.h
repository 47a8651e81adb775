#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "ai_model.h"
#include "date_time.h"
#include "language_list.h"
#include "record_json.h"
#include "secure_model.h"

namespace voxaly {

/// The signed-in user's profile.
struct UserDetailModel
{
    /// A favourite format; the service may name it by its id alone, and it is written back
    /// the way it came.
    struct FavouritePrompt : SecureModel
    {
        bool idOnly = false;
    };

    std::optional<QString> id;   ///< `_id`
    std::optional<QString> name; ///< capitalised when read
    std::optional<QString> email;
    std::optional<QString> password; ///< carried as received, never shown or used
    Json socialPic;
    Json pic;
    std::optional<std::vector<FavouritePrompt>> favouritePrompts;
    std::optional<SecureModel> defaultPrompt;
    std::optional<LanguageList> defaultSummaryLang;
    std::optional<LanguageList> defaultTranscriptLang;
    std::optional<bool> emailVerified;
    std::optional<bool> isViaSocial;
    std::optional<bool> onlyTranscript;
    Json gender;
    std::optional<QString> role;
    std::optional<AiModel> llmProvider; ///< `LLMProvider`
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;
    std::optional<qint64> v; ///< `__v`
    std::optional<std::vector<Json>> favouriteLangs;

    static UserDetailModel fromJson(const Json &json);
    Json toJson() const;

    /// Each blank-separated piece as Upper-then-lower case; runs of blanks survive.
    static QString capitalizeName(const QString &name);
};

/// Parses @p text, which must hold an object, as a profile. Throws on failure.
UserDetailModel userDetailModelFromJson(const QString &text);

} // namespace voxaly
