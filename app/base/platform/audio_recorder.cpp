/*
 * Keeps the choice of recorder backend out of its callers.
 */
#include "audio_recorder.h"

#include "qt_audio_recorder.h"

namespace voxaly {

std::unique_ptr<AudioRecorder> AudioRecorder::create()
{
    return std::make_unique<QtAudioRecorder>();
}

} // namespace voxaly
