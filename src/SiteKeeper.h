#pragma once
// Fits the running scene to its site: opening hours (outside them the camera is closed, no
// sound plays and the scene draws black, while the frame loop keeps turning slowly so the
// watchdog is still fed), the settings file read again on SIGHUP, and the status line systemd
// shows. The scene calls it once a frame; the decisions themselves are the site library's.

#include "Settings.h"
#include "SceneStatus.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class ofxDepthCamera;
class ofSoundPlayer;

class SiteKeeper {
public:
    // `commandLine`: the program's arguments (without its name), to read the settings again;
    // `openFrameRate`: the frame loop's target while open, frames per second.
    SiteKeeper(std::vector<std::string> commandLine, int openFrameRate);

    using Cameras = std::vector<ofxDepthCamera*>;

    // At setup: opens the cameras when the hours say open, else says until when it is closed.
    void start(const Cameras& cameras, const Settings& settings);
    // Once a frame, before the scene's update. Returns true when `settings` were read again.
    bool update(const Cameras& cameras, Settings& settings, const std::vector<ofSoundPlayer*>& sounds);
    bool isOpen() const { return open_; }

private:
    bool reload(Settings& settings);
    void followHours(const Cameras& cameras, const Settings& settings, const std::vector<ofSoundPlayer*>& sounds,
                     std::time_t now);
    void sendStatus(const Cameras& cameras, std::int64_t nowMillis);

    std::vector<std::string> commandLine_;
    int openFrameRate_;
    bool open_ = true;
    std::string until_;          // "HH:MM" of the next change; empty when there is none
    std::time_t lastCheck_ = 0;  // the second the hours were last looked at
    bool statusDue_ = true;
    std::int64_t lastStatusMillis_ = 0;
    std::int64_t rateSinceMillis_ = 0;  // the camera's frame rate counts from here
    std::uint64_t framesAtRateStart_ = 0;
    double framesPerSecond_ = 0;
    std::uint64_t reconnectsSeen_ = 0;
    std::string lastReconnect_;
};
