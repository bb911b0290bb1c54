#pragma once
// The snow: flakes created just above the picture, and flakes pushed off the people seen in
// the camera's user label map, each touch sounding the impact sound of the person touched.
// Works in camera space (pixels of the label map, y down) and draws nothing, so it runs
// headless. The scene controller's spawnFlakes, collideFlakes and sampleRing hand their
// members to these (the namespace keeps the names apart from those operations).

#include "Homography.h"
#include "ParticleSystem.h"
#include "ofImage.h"
#include "ofSoundPlayer.h"
#include "ofTypes.h"

#include <vector>

namespace snowfall {

// The label map as the flakes meet it. Flakes live in the scene's space; `sceneToCamera` brings
// a point of it into the map's pixels (null: the two are the same). `counting` has a nonzero
// entry for each label that flakes meet (null: every label but 0).
struct LabelView {
    const unsigned char* labels = nullptr;  // `width` x `height` bytes, row-major, 0 = nobody
    int width = 0, height = 0;
    const site::Homography* sceneToCamera = nullptr;
    const unsigned char* counting = nullptr;  // 256 entries
};

// One frame's spawn test: a 3 % chance of a burst of 0 to 5 flakes. Returns the burst's
// size, 0 when the test fails (one random number drawn) or the burst is empty (two drawn).
int drawSpawnBurst();

// Appends `count` new flakes to `flakeSystem`, each showing a random entry of `flakeImages`
// (borrowed: the list must not change while flakes exist), radius 10 to 20, at rest up to
// 100 pixels above the top edge, with `flakeMass`. Does nothing, and draws no random numbers,
// when `count` is 0 or less or there are no pictures.
void spawnFlakes(int count, ParticleSystem& flakeSystem, std::vector<ofImage>& flakeImages, float flakeMass);

// Looks at the label map (`width` x `height` bytes, row-major, 0 = nobody) at 20 points
// 18 degrees apart on a circle of `radius` around `position`, starting at a random angle.
// Every point that lands on a person adds `strength` to `push`, pointing from that point
// toward the centre; points outside the map are skipped. Returns the label under the last
// touching point in sweep order, 0 when none touched. `push` is cleared first.
int sampleRing(const ofPoint& position, float radius, float strength, const unsigned char* labels, int width,
               int height, ofPoint& push);

// The same, through `view`: each point on the circle is taken into the map's pixels, and a label
// that does not count is nobody.
int sampleRing(const ofPoint& position, float radius, float strength, const LabelView& view, ofPoint& push);
// The same over several cameras' maps, one wall: a point lands on a person when it does in any
// of them (the first such map's label is the one returned).
int sampleRing(const ofPoint& position, float radius, float strength, const std::vector<LabelView>& views,
               ofPoint& push);
int sampleRing(const ofPoint& position, float radius, float strength, const LabelView* views, size_t viewCount,
               ofPoint& push);

// Tests every particle of `flakeSystem` against the label map. A touched flake gains the
// push, is told through onHit, records label - 1 in `tag`, and sounds impact sound
// (label - 1) mod the number of sounds at a random speed of 0.5 to 2; with no sounds the
// touch is silent.
void collideFlakes(ParticleSystem& flakeSystem, const unsigned char* labels, int width, int height, float strength,
                   std::vector<ofSoundPlayer*>& impactSounds);
void collideFlakes(ParticleSystem& flakeSystem, const LabelView& view, float strength,
                   std::vector<ofSoundPlayer*>& impactSounds);
void collideFlakes(ParticleSystem& flakeSystem, const std::vector<LabelView>& views, float strength,
                   std::vector<ofSoundPlayer*>& impactSounds);

}  // namespace snowfall
