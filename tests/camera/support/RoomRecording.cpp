#include "RoomRecording.h"

#include "CameraTestSupport.h"
#include "VirtualRoom.h"

namespace camtest {

namespace {

// Frame numbers of the room's script with seed 1: someone walks in at frame 60; four people
// are in view from frame 1104. Each empty stretch outlasts the tracker's second of grace.
struct Stretch {
    scene::Script script;
    int first;
    int count;
};
const Stretch kStretches[] = {
    {scene::Script::EmptyRoom, 0, 15},
    {scene::Script::People, 40, 100},
    {scene::Script::EmptyRoom, 0, 45},
    {scene::Script::People, 1110, 60},
    {scene::Script::EmptyRoom, 0, 45},
};

void renderFrame(int index, Frame& frame) {
    static const scene::VirtualRoom people(1, scene::Script::People);
    static const scene::VirtualRoom empty(1, scene::Script::EmptyRoom);
    for (const Stretch& s : kStretches) {
        if (index < s.count) {
            const scene::VirtualRoom& room = s.script == scene::Script::People ? people : empty;
            room.render(s.first + index, frame.depth.data(), frame.rgb.data(), nullptr);
            return;
        }
        index -= s.count;
    }
}

}  // namespace

int roomRecordingFrames() {
    int n = 0;
    for (const Stretch& s : kStretches) n += s.count;
    return n;
}

int roomRecordingGroupFirst() { return kStretches[0].count + kStretches[1].count + kStretches[2].count; }
int roomRecordingGroupCount() { return kStretches[3].count; }

bool writeRoomRecording(const std::string& path) {
    return writeRecording(path, roomRecordingFrames(), 30, renderFrame);
}

}  // namespace camtest
