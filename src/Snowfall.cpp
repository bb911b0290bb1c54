#include "Snowfall.h"

#include "Flake.h"
#include "MediaLibrary.h"
#include "ofMath.h"

#include <array>
#include <cmath>

namespace {
constexpr float kSpawnChancePercent = 3;
constexpr int kMaxBurst = 5;
constexpr float kMinFlakeRadius = 10, kMaxFlakeRadius = 20;  // pixels
constexpr float kSpawnHeight = 100;                          // pixels above the top edge
constexpr int kRingSamples = 20;
constexpr float kRingStep = 18;  // degrees, 360 / kRingSamples
constexpr float kMinImpactSpeed = 0.5f, kMaxImpactSpeed = 2.0f;

// A point of the scene into the map's pixels; false for one beyond the picture's horizon (the
// far side of the line a tilted placement sends to infinity), which lands on no pixel.
bool toCamera(const site::Homography& sceneToCamera, float& x, float& y) {
    const std::array<double, 9>& m = sceneToCamera.m;
    const double w = m[6] * x + m[7] * y + m[8];
    if (!(w > 0)) return false;
    const double u = (m[0] * x + m[1] * y + m[2]) / w;
    const double v = (m[3] * x + m[4] * y + m[5]) / w;
    // Far outside the map either way; keeps the float conversion in range.
    x = static_cast<float>(std::fmax(-2.0, std::fmin(u, 1e6)));
    y = static_cast<float>(std::fmax(-2.0, std::fmin(v, 1e6)));
    return true;
}
// The counting user under scene point (`x`, `y`) in `view`'s map; 0 for nobody, for one who
// does not count and off the map.
int labelAt(const snowfall::LabelView& view, float x, float y) {
    if (view.sceneToCamera && !toCamera(*view.sceneToCamera, x, y)) return 0;
    // Truncation toward zero makes -1 < x < 0 read column 0. Comparing before converting
    // gives the same test for every position and never converts a value out of int range.
    if (!(x > -1 && x < static_cast<float>(view.width) && y > -1 && y < static_cast<float>(view.height))) return 0;
    const int value = view.labels[static_cast<int>(y) * view.width + static_cast<int>(x)];
    return view.counting && !view.counting[value] ? 0 : value;
}

}  // namespace

namespace snowfall {

int drawSpawnBurst() {
    if (ofRandom(0, 100) >= kSpawnChancePercent) return 0;
    return static_cast<int>(ofRandom(0, kMaxBurst + 1));
}

void spawnFlakes(int count, ParticleSystem& flakeSystem, std::vector<ofImage>& flakeImages, float flakeMass) {
    if (flakeImages.empty()) return;  // nothing to show them with
    for (int n = 0; n < count; ++n) {
        // Each value is drawn in its own statement: the order of draws fixes which is which.
        int picture = static_cast<int>(ofRandom(0, static_cast<float>(flakeImages.size())));
        Flake* flake = new Flake(&flakeImages[picture]);
        float radius = ofRandom(kMinFlakeRadius, kMaxFlakeRadius);
        float x = ofRandomWidth();
        float y = ofRandom(-kSpawnHeight, 0);
        flake->setup(ofPoint(x, y, 0), ofPoint(0, 0, 0), radius, -1);
        flake->mass = flakeMass;
        flakeSystem.addParticle(flake);
    }
}

int sampleRing(const ofPoint& position, float radius, float strength, const unsigned char* labels, int width,
               int height, ofPoint& push) {
    LabelView view;
    view.labels = labels;
    view.width = width;
    view.height = height;
    return sampleRing(position, radius, strength, view, push);
}

int sampleRing(const ofPoint& position, float radius, float strength, const LabelView& view, ofPoint& push) {
    return sampleRing(position, radius, strength, &view, 1, push);
}

int sampleRing(const ofPoint& position, float radius, float strength, const std::vector<LabelView>& views,
               ofPoint& push) {
    return sampleRing(position, radius, strength, views.data(), views.size(), push);
}

int sampleRing(const ofPoint& position, float radius, float strength, const LabelView* views, size_t viewCount,
               ofPoint& push) {
    push.set(0, 0, 0);
    int result = 0;
    float angle = ofRandom(0, 360);  // degrees
    for (int i = 0; i < kRingSamples; ++i) {
        angle = std::fmod(angle + kRingStep, 360.0f);
        float rad = static_cast<float>(angle * OF_PI / 180);
        float cx = std::cos(rad);
        float cy = std::sin(rad);
        const float x = cx * radius + position.x;
        const float y = cy * radius + position.y;
        int value = 0;
        for (size_t v = 0; v < viewCount && value == 0; ++v) value = labelAt(views[v], x, y);
        if (value == 0) continue;
        push.x -= cx * strength;
        push.y -= cy * strength;
        result = value;
    }
    return result;
}

void collideFlakes(ParticleSystem& flakeSystem, const unsigned char* labels, int width, int height, float strength,
                   std::vector<ofSoundPlayer*>& impactSounds) {
    LabelView view;
    view.labels = labels;
    view.width = width;
    view.height = height;
    collideFlakes(flakeSystem, view, strength, impactSounds);
}

void collideFlakes(ParticleSystem& flakeSystem, const LabelView& view, float strength,
                   std::vector<ofSoundPlayer*>& impactSounds) {
    collideFlakes(flakeSystem, std::vector<LabelView>{view}, strength, impactSounds);
}

void collideFlakes(ParticleSystem& flakeSystem, const std::vector<LabelView>& views, float strength,
                   std::vector<ofSoundPlayer*>& impactSounds) {
    ofPoint push;  // reused for the whole pass
    for (int i = 0; i < flakeSystem.getParticleCount(); ++i) {
        BaseParticle* flake = flakeSystem.particles[i];
        ofPoint position = flake->pos;
        int label = sampleRing(position, flake->radius, strength, views, push);
        if (label <= 0) continue;
        flake->vel += push;
        flake->onHit();
        flake->tag = label - 1;
        if (impactSounds.empty()) continue;
        ofSoundPlayer* sound = impactSounds[static_cast<size_t>(label - 1) % impactSounds.size()];
        playImpact(*sound, ofRandom(kMinImpactSpeed, kMaxImpactSpeed));
    }
}

}  // namespace snowfall
