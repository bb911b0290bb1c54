#pragma once
// Plays one of the virtual room's scenes through our tracker from several start frames at once:
// the frames are rendered once, and each start has a fresh tracker that sees the scene from
// there on (someone already in the room is there from its first frame).

#include "QualityScore.h"
#include "VirtualRoom.h"

#include <vector>

struct ScenePlay {
    int start = 0;  // frame of the scene the tracker first saw
    int frames = 0;
    QualityScore score{0};
    std::vector<double> costMs;  // wall clock per frame
};

// `starts`: frames of the scene, ascending. `trace`: one line per frame and play with every
// person's true pixels, best id and IoU, every user's pixels off people, and the events.
std::vector<ScenePlay> playScene(scene::Script script, const std::vector<int>& starts, bool trace);

// Start frames every `everySeconds` (0: the first frame only) while `leastSeconds` remain.
std::vector<int> sceneStarts(scene::Script script, double everySeconds, double leastSeconds);
