// The virtual room: a synthetic depth camera scene with scripted people, rendered the way a
// structured-light sensor sees it. Plain C++, no OpenNI; the camera module and the tracker's
// quality tools both draw frames from here.
#pragma once

#include <cstdint>
#include <vector>

#include "Wall.h"

namespace scene {
namespace choreography {
struct Scene;
}

constexpr int kWidth = 640, kHeight = 480, kFps = 30;
constexpr int kMaxPeople = 4;          // at most this many people in the loop's picture at once (a scene may hold more)
constexpr uint16_t kMinDepthMm = 500;  // nearer than this the sensor gives 0
constexpr uint16_t kMaxDepthMm = 8000;  // farther than this the sensor gives 0

// What the room holds: the scripted loop of people, only the furnished room (for phantom
// tests), or one of the scenes an installation sees all day (for the tracker's quality): people
// standing still for minutes, someone sitting on a chair that was there, two people side by
// side, a chair and a bag that appear unseen, a door left open, people there from the start,
// a mirror change while people stand, someone standing still from the first frame, someone
// turning on the spot close to the camera before a wall, and a room of tall still things
// (coat stand, floor lamp, bookshelf, door frame, plant) that someone walks through; and the
// front-facing office and people scenes: an office (high-backed chairs, a swivel chair with a
// coat, a desk with monitors and a lamp, a drawer cabinet) empty for a minute then walked
// through, someone walking in from 4.7 m, a group standing shoulder to shoulder who walk apart,
// children beside adults, someone seated from the start, someone there at the start who walks
// away.
enum class Script {
    People,
    EmptyRoom,
    StandingStill,
    SittingDown,
    SideBySide,
    ObjectAppears,
    DoorOpens,
    PresentFromStart,
    MirrorChange,
    StillFromStart,
    TurningClose,
    TallThings,
    Office,
    FarEntry,
    Group,
    Children,
    SeatedFromStart,
    WalksAway,
};
const char* scriptName(Script script);

// A wall view (Wall.h) renders its part of one wide room: the camera turned by wallYaw(view),
// the same furnished room around it, and for Script::People the wall's own people
// (choreography::wallScene), numbered alike in every view's truth and people(). Every other
// script shows its own scene from the turned camera. The view {0, 1} is the single camera, and
// so is a view no wall can have (isWallView).
class VirtualRoom {
public:
    explicit VirtualRoom(unsigned seed = 1, Script script = Script::People, WallView view = {});

    // Frames in one scripted loop (at least 60 s at 30 fps for the people and the empty room).
    int loopFrames() const;
    // The frame from which whoever watches should see the picture mirrored (the virtual room
    // itself never mirrors), or -1.
    int mirrorChangeFrame() const;

    // Renders frame `frameIndex` (wrapping at loopFrames(), negative indices too):
    // depth: kWidth*kHeight values, millimetres along the optical axis, 0 = no reading;
    // rgb: kWidth*kHeight*3 bytes in R, G, B order;
    // truth: kWidth*kHeight bytes, the person number (1..) where that person is the visible
    //        surface and the depth has a reading, 0 elsewhere.
    // Rows top first, not mirrored. Any output pointer may be null. Deterministic per index
    // and seed; safe to call from several threads at once.
    void render(int frameIndex, uint16_t* depth, uint8_t* rgb, uint8_t* truth) const;

    // Per frame: each scripted person, whether present in the picture at all, and whether
    // wholly visible (inside the picture and not occluded by anyone or anything).
    // stillSinceStart: in the picture since the loop's first frame and not yet moved (5 cm).
    // inView: to be scored as in view: wholly visible or, in a close-up scene (where the
    // picture never holds a whole body), hidden by nothing though cut by the picture's edge.
    struct PersonView {
        int person;  // 1..number of scripted people, the value used in `truth`
        bool present;
        bool whollyVisible;
        bool stillSinceStart = false;
        bool inView = false;
    };
    std::vector<PersonView> people(int frameIndex) const;

    // Camera intrinsics used for rendering, radians; focal length in pixels follows from
    // kWidth / (2 tan(horizontalFov / 2)) and is the same on both axes.
    static double horizontalFov();
    static double verticalFov();
    static double focalLengthPixels();

    WallView view() const { return view_; }

private:
    const choreography::Scene& stage() const;

    unsigned seed_;
    Script script_;
    WallView view_;
};

}  // namespace scene
