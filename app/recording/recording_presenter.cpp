/*
 * Wires the recorder and transcription reports to navigation and notices. The constructor installs
 * the upload's screen source and connects each signal; from then on the presenter acts only when a
 * report arrives, and it keeps no state of its own.
 */
#include "recording_presenter.h"

#include "common_method.h"
#include "navigator.h"
#include "recording_events.h"
#include "transcription_events.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
const QString kHomeScreen = u"MainHomeScreen"_s;
} // namespace

RecordingPresenter::RecordingPresenter(QObject *parent) : QObject(parent)
{
    RecordingEvents &recordings = RecordingEvents::instance();
    recordings.setScreenSource([] { return Navigator::instance().topId(); });
    connect(&recordings, &RecordingEvents::discarded, this,
            [] { Navigator::instance().replaceAll(kHomeScreen); });
    // Not a back step: that would dismiss the notice or dialog telling how the upload went.
    connect(&recordings, &RecordingEvents::handedOn, this, [] { Navigator::instance().popScreen(); });

    TranscriptionEvents &transcriptions = TranscriptionEvents::instance();
    // Navigation comes first and the notice second, so the notice is raised after the old screens
    // have been replaced.
    connect(&transcriptions, &TranscriptionEvents::requestFailed, this, [](const QString &reason) {
        Navigator::instance().replaceAll(kHomeScreen);
        CommonMethod::showNotice(u"Error"_s, u"Error during transcription: "_s + reason);
    });
    connect(&transcriptions, &TranscriptionEvents::answeredWithoutNote, this,
            [] { Navigator::instance().replaceAll(kHomeScreen); });
    connect(&transcriptions, &TranscriptionEvents::refused, this,
            [](const QString &message) { CommonMethod::showNotice(u"Error"_s, message); });
}

RecordingPresenter::~RecordingPresenter()
{
    // The connections end with this object, but the screen source is a plain function held by the
    // singleton and has to be cleared by hand. Uploads started afterwards get no screen.
    RecordingEvents::instance().setScreenSource({});
}

} // namespace voxaly
