#include "ofMath.h"

#include "ofWindowServices.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

void ofSeedRandom(unsigned int seed) { std::srand(seed); }

void ofSeedRandomFromClock() {
    using namespace std::chrono;
    auto ticks = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    std::srand(static_cast<unsigned int>(ticks));
}

float ofRandom(float low, float high) {
    if (low == high) return low;
    double unit = std::rand() / (RAND_MAX + 1.0);
    float value = static_cast<float>(low + (static_cast<double>(high) - low) * unit);
    // Rounding to float can land exactly on `high`; callers truncate the result into an
    // index (a flake picture, a burst size), so keep the upper end open.
    if ((high > low && value >= high) || (high < low && value <= high)) {
        value = std::nextafter(high, low);
    }
    return value;
}

float ofRandomf() { return ofRandom(-1.0f, 1.0f); }

float ofRandomWidth() { return ofRandom(0.0f, static_cast<float>(ofGetWidth())); }

float ofRandomHeight() { return ofRandom(0.0f, static_cast<float>(ofGetHeight())); }

float ofClamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }

float ofDist(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1;
    float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}
