#pragma once

namespace voxaly {

/// Removes the tray icon, lets the queued note changes and the recordings list reach the disk
/// (3 s at most), closes the window and ends the process with status 0. The one way out, for
/// the tray, the window and the remote control alike; calls after the first change nothing.
void exitApplication();

} // namespace voxaly
