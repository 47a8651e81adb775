#pragma once

#include <QCoroTask>

#include <functional>

namespace voxaly {

/// Makes sure the microphone may be used before a recording starts.
class PermissionService
{
public:
    /// True when recording may start. Checks the notification permission first; when the
    /// microphone is refused, explains where to allow it; @p onRefused runs before that
    /// question is asked. Never throws: a failure is false.
    static QCoro::Task<bool> requestMicrophonePermission(std::function<void()> onRefused = {});
    /// Opens the desktop's sound input settings where it has a program for them; otherwise a
    /// notice tells the user where to allow the microphone.
    static QCoro::Task<> openMicrophoneSettings();
};

} // namespace voxaly
