#include "service/permission_service.h"

#include "core/logging.h"
#include "core/task.h"
#include "platform/audio_recorder.h"
#include "platform/linux/process_runner.h"
#include "service/notification_service.h"
#include "utils/common_dialog.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
AudioRecorder &permissionRecorder()
{
    static std::unique_ptr<AudioRecorder> recorder = AudioRecorder::create();
    return *recorder;
}
} // namespace

QCoro::Task<bool> PermissionService::requestMicrophonePermission()
{
    try {
        co_await NotificationService::requestNotificationPermission();
        AudioRecorder &recorder = permissionRecorder();
        if (co_await recorder.hasPermission())
            co_return true;
        const MicrophonePermission status = co_await recorder.requestPermission();
        if (status == MicrophonePermission::Granted)
            co_return true;
        if (status == MicrophonePermission::Denied || status == MicrophonePermission::PermanentlyDenied) {
            CommonDialog::Options options;
            options.showCancelButton = true;
            options.cancelButtonTitle = u"Cancel"_s;
            options.icon = u"assets/images/ui/mic-off.svg"_s;
            // Named before the co_await: g++ 12 destroys temporaries of a co_await expression twice.
            std::optional<QString> message =
                u"Please enable microphone access in System Preferences → Privacy & Security → Microphone to use voice features."_s;
            std::function<void()> onConfirm = [] { detach(openMicrophoneSettings()); };
            co_await CommonDialog::show(u"Open Settings"_s, std::move(message), std::move(onConfirm),
                                        u"Microphone Permission Required"_s, std::move(options));
        }
        co_return co_await recorder.hasPermission();
    } catch (const std::exception &e) {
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
    ProcessRunner::startFirstAvailable(programs, u"sound settings"_s);
    co_return;
}

} // namespace voxaly
