/*
 * Creates the one shared events object on first use.
 */
#include "transcription_events.h"

namespace voxaly {

TranscriptionEvents &TranscriptionEvents::instance()
{
    static TranscriptionEvents events;
    return events;
}

} // namespace voxaly
