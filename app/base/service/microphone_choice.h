#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace voxaly {

/// The microphone each user chose, kept in the preference store under their user id. An empty
/// choice is the system's default input.
class MicrophoneChoice
{
public:
    static inline const QString kStoreKey = QStringLiteral("user_microphones");

    struct Input
    {
        QString id;   ///< as the platform names the input; empty: the system's default
        QString name; ///< what the user saw when choosing it

        friend bool operator==(const Input &, const Input &) = default;
    };

    /// The choice of @p userId; the default input when none is stored or it cannot be read.
    static Input chosen(const std::optional<QString> &userId);
    /// Stores @p input as @p userId's choice; other users' choices stay. False when there is no
    /// user or the store failed.
    static bool choose(const std::optional<QString> &userId, const Input &input);
    /// Whether an input with @p id is connected now (the default always is).
    static bool isConnected(const QString &id);
    /// Tells the user that @p input is not connected and the system's default records instead.
    static QCoro::Task<> notifyNotConnected(Input input);

    /// The not-connected notice has an id of its own: with the time-based default id, the
    /// "Recording Started" that follows it within the second would take its place.
    static constexpr qint64 kNotConnectedNotificationId = 1;
};

} // namespace voxaly
