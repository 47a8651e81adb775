/*
 * Creates the single RecordingEvents on first use and returns it thereafter.
 */
#include "recording_events.h"

namespace voxaly {

RecordingEvents &RecordingEvents::instance()
{
    static RecordingEvents events;
    return events;
}

} // namespace voxaly
