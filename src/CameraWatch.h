#pragma once
// With several cameras, what the console says of each: a camera lost empties only its own part
// of the wall, named with its source and, once known, its name; one that delivers fewer frames
// than it should for a few seconds (two cameras on one USB controller share its bandwidth) is
// named with its measured rate once when that starts and once when it ends. Plain logic, fed
// once a frame, so it is tested without a camera.

#include <cstdint>
#include <string>
#include <vector>

class CameraWatch {
public:
    static constexpr double kExpectedRate = 30;          // frames a second SamplesConfig.xml asks of every camera
    static constexpr double kSlowShare = 0.75;           // below this share of the expected rate it is slow
    static constexpr std::int64_t kWindowMillis = 3000;  // the rate is measured over windows this long

    // `label`: "camera 2 (virtual)"; `paced`: the camera keeps a rate (a recording need not).
    CameraWatch(std::string label, bool paced) : label_(std::move(label)), paced_(paced) {}

    // Once a frame while the scene is open: whether the camera has a frame to show, how many
    // the scene has taken from it so far, its name ("" while unknown), and how many frames the
    // scene has drawn (it takes at most one camera frame a frame it draws, so a scene drawing
    // slowly does not make its cameras slow). Returns the lines to print, often none.
    std::vector<std::string> update(bool ready, std::uint64_t frames, const std::string& name,
                                    std::uint64_t sceneFrames, std::int64_t nowMillis);
    // After the camera was closed on purpose (opening hours): starts afresh, saying nothing.
    void reset();

private:
    std::string named(const std::string& name) const;

    std::string label_;
    bool paced_;
    bool ready_ = false;
    bool lost_ = false;
    bool slow_ = false;
    std::int64_t windowStart_ = -1;  // -1: no window running
    std::uint64_t windowFrames_ = 0;
    std::uint64_t windowSceneFrames_ = 0;
};
