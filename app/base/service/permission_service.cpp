/*
 * Decides whether a recording may start and opens the desktop's sound settings. The check goes
 * from notifications to the microphone, asks the system only when access is not there yet, and
 * turns a refusal into a question to the user. One recorder, kept for the whole process, answers
 * these checks.
 */
#include "permission_service.h"

#include "audio_recorder.h"
#include "logging.h"
#include "notification_service.h"
#include "platform_wording.h"
#include "process_runner.h"
#include "service_events.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
AudioRecorder &permissionRecorder()
{
    static std::unique_ptr<AudioRecorder> recorder = AudioRecorder::create();
    return *recorder;
}
} // namespace

QCoro::Task<bool> PermissionService::requestMicrophonePermission(std::function<void()> onRefused)
{
    try {
        // The result is dropped: refused notifications do not stop a recording.
        co_await NotificationService::requestNotificationPermission();
        AudioRecorder &recorder = permissionRecorder();
        if (co_await recorder.hasPermission())
            co_return true;
        const MicrophonePermission status = co_await recorder.requestPermission();
        if (status == MicrophonePermission::Granted)
            co_return true;
        // Any other status skips the question and goes straight to the last check.
        if (status == MicrophonePermission::Denied || status == MicrophonePermission::PermanentlyDenied) {
            // Calling an empty std::function would throw, and the default argument is empty.
            if (onRefused)
                onRefused();
            auto question =
                ServiceEvents::instance().askToOpenSettings(ServiceEvents::SettingsPage::Microphone);
            co_await question;
        }
        // Asked again because the user may have allowed the microphone while the question was
        // open.
        co_return co_await recorder.hasPermission();
    } catch (const std::exception &e) {
        // An exception thrown by onRefused ends here too.
        qCWarning(lcRecorder) << "Microphone permission check failed:" << e.what();
        co_return false;
    }
}

QCoro::Task<> PermissionService::openMicrophoneSettings()
{
    const std::vector<ProcessRunner::Candidate> programs{
        {u"pavucontrol"_s, {u"--tab=4"_s}},
        {u"gnome-control-center"_s, {u"sound"_s}},
        {u"systemsettings"_s, {u"kcm_pulseaudio"_s}},
    };
    // Without a settings program the user still has to know where to go.
    if (!ProcessRunner::startFirstAvailable(programs, u"sound settings"_s)) {
        const PlatformWording &wording = PlatformWording::instance();
        Q_EMIT ServiceEvents::instance().noticeForUser(wording.text(u"settings_missing_title"_s),
                                                       wording.text(u"microphone_settings_missing"_s), false);
    }
    co_return;
}

} // namespace voxaly
