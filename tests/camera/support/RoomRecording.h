#pragma once
// A recording of the virtual room for tests with users: the empty room first (the tracker
// learns its background), then one person walking in, the empty room long enough for them
// to be lost, a group of four, and the empty room again.

#include <string>

namespace camtest {

// Frames of the recording in all, and the range in which the group of four is in view.
int roomRecordingFrames();
int roomRecordingGroupFirst();
int roomRecordingGroupCount();

// Writes it (compressed, 30 fps) to `path`.
bool writeRoomRecording(const std::string& path);

}  // namespace camtest
