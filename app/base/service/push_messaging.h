#pragma once

#include <QCoroTask>
#include <QVariantMap>

#include <functional>

namespace voxaly {

/// The push-messaging client. Messages are never acted upon, so it needs no account: it only
/// keeps the handler it is given.
class PushMessaging
{
public:
    using Handler = std::function<QCoro::Task<>(QVariantMap)>;

    static QCoro::Task<> initialize();
    static void onBackgroundMessage(Handler handler);
    static bool isInitialized();
    /// Hands a message that arrived in the background to the handler.
    static QCoro::Task<> deliverInBackground(QVariantMap message);
};

} // namespace voxaly
