/*
 * Keeps one JSON object in the preference store, mapping a user id to the "id" and "name" of the
 * chosen input. choose() reads the whole object, changes one member and writes it back, so other
 * users' entries are carried over. chosen() reads that member and falls back to an empty Input
 * when the user, the entry or its id is missing.
 */
#include "microphone_choice.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include "notification_service.h"
#include "preference_store.h"
#include "record_json.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
Json storedChoices()
{
    const std::optional<QString> stored = PreferenceStore::getString(MicrophoneChoice::kStoreKey);
    if (!stored)
        return Json::object();
    // The last argument turns parse exceptions off: broken text comes back as a discarded value,
    // which is no object and so counts as no choices.
    Json object = Json::parse(stored->toStdString(), nullptr, false);
    return object.is_object() ? object : Json::object();
}
} // namespace

MicrophoneChoice::Input MicrophoneChoice::chosen(const std::optional<QString> &userId)
{
    if (!userId)
        return {};
    const Json choices = storedChoices();
    const auto it = choices.find(userId->toStdString());
    if (it == choices.end() || !it->is_object())
        return {};
    const Json &id = it->value("id", Json());
    const Json &name = it->value("name", Json());
    // The id decides: a name alone selects nothing, while an id without a readable name is kept
    // with an empty one.
    if (!id.is_string())
        return {};
    return {QString::fromStdString(id.get<std::string>()),
            name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString()};
}

bool MicrophoneChoice::choose(const std::optional<QString> &userId, const Input &input)
{
    if (!userId)
        return false;
    Json choices = storedChoices();
    choices[userId->toStdString()] = Json{{"id", input.id.toStdString()}, {"name", input.name.toStdString()}};
    return PreferenceStore::setString(kStoreKey, QString::fromStdString(choices.dump()));
}

bool MicrophoneChoice::isConnected(const QString &id)
{
    if (id.isEmpty())
        return true;
    for (const QAudioDevice &input : QMediaDevices::audioInputs()) {
        if (QString::fromUtf8(input.id()) == id)
            return true;
    }
    return false;
}

// Taken by value, since the coroutine may outlive the caller's Input while it waits.
QCoro::Task<> MicrophoneChoice::notifyNotConnected(Input input)
{
    QCoro::Task<> shown = NotificationService::showNotification(
        u"Microphone not connected"_s,
        u"‘"_s + input.name + u"’ is not connected. Recording from the system default."_s,
        kNotConnectedNotificationId);
    co_await shown;
}

} // namespace voxaly
