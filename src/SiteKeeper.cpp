/*
 * Runs the site's schedule from the frame loop: a requested reload comes first, then the opening
 * hours, then the reconnect count, and last the status line, so the status reports what the same
 * frame has just changed. The methods share open_, until_ and statusDue_. start() has to come
 * before update(), because followHours acts only on differences from the state stored there.
 */
#include "SiteKeeper.h"

#include "ReloadSignal.h"
#include "ofMain.h"
#include "ofServiceNotify.h"
#include "ofxDepthCamera.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kClosedFrameRate = 4;                 // frames per second: enough for the watchdog, cheap
constexpr std::int64_t kStatusEveryMillis = 10000;  // systemd's status line is never older than this
constexpr double kRateSeconds = 5;                  // the camera's frame rate is measured over this at least

// Minutes since local midnight: 13:05 gives 785.
int minuteOfDay(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local.tm_hour * 60 + local.tm_min;
}

std::string dateAndTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M", &local);
    return text;
}

// An empty path counts as no file.
bool fileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Output to a pipe or file is buffered in blocks, so without the flush a line could wait long
    // after the event it reports.
    std::fflush(stdout);
}

}  // namespace

SiteKeeper::SiteKeeper(std::vector<std::string> commandLine, int openFrameRate)
    : commandLine_(std::move(commandLine)), openFrameRate_(openFrameRate) {}

void SiteKeeper::start(const Cameras& cameras, const Settings& settings) {
    const std::time_t now = std::time(nullptr);
    // Keeps the first update() from checking the hours again within the same second.
    lastCheck_ = now;
    const site::Opening opening = settings.hours.at(minuteOfDay(now));
    open_ = opening.open;
    until_ = opening.changes ? site::clockText(opening.changeMinute) : "";
    if (open_) {
        // The frame rate is left as it stands here; openFrameRate_ is applied when followHours
        // reopens the scene.
        for (ofxDepthCamera* camera : cameras) camera->setup();
    } else {
        ofSetFrameRate(kClosedFrameRate);
        say("Opening hours: closed until " + until_ + ", camera off");
    }
}

bool SiteKeeper::update(const Cameras& cameras, Settings& settings, const std::vector<ofSoundPlayer*>& sounds) {
    // reload() runs only if a request was taken, and a failed one counts as not reloaded.
    const bool reloaded = site::takeReloadRequest() && reload(settings);
    const std::time_t now = std::time(nullptr);
    // The hours work in minutes, so one look a second is enough. Testing for a different second,
    // not a later one, also works when the clock is set back, and a reload applies new hours at
    // once.
    if (reloaded || now != lastCheck_) {
        lastCheck_ = now;
        followHours(cameras, settings, sounds, now);
    }
    std::uint64_t reconnects = 0;
    for (const ofxDepthCamera* camera : cameras) reconnects += camera->getReconnectCount();
    // Compares the sum over all cameras, so a reconnect of any one of them stamps the time and
    // makes a status due.
    if (reconnects != reconnectsSeen_) {
        reconnectsSeen_ = reconnects;
        lastReconnect_ = dateAndTime(now);
        statusDue_ = true;
    }
    const std::int64_t nowMillis = ofGetElapsedTimeMillis64();
    if (statusDue_ || nowMillis - lastStatusMillis_ >= kStatusEveryMillis) sendStatus(cameras, nowMillis);
    return reloaded;
}

// The settings that take effect only at a start stay as they run; the rest apply now.
bool SiteKeeper::reload(Settings& settings) {
    // Read into a separate object, so a failed read leaves the running settings untouched.
    Settings loaded;
    std::string error;
    if (!reloadSettings(commandLine_, loaded, error)) {
        say("Settings not reloaded, the running ones stay: " + error);
        return false;
    }
    // Has to compare before the running values are copied over the loaded ones; afterwards those
    // differences would be gone.
    const std::string restart = settingsNeedingRestart(settings, loaded);
    loaded.windowed = settings.windowed;
    loaded.width = settings.width;
    loaded.height = settings.height;
    loaded.cameras = settings.cameras;
    loaded.configPath = settings.configPath;
    loaded.dataFolder = settings.dataFolder;
    loaded.volume = settings.volume;
    loaded.mute = settings.mute;
    settings = loaded;
    std::string line = fileExists(settings.settingsFile)
                           ? "Settings reloaded from " + settings.settingsFile
                           : "Settings reloaded: no settings file, the command line's apply";
    if (!restart.empty()) line += "; " + restart + " at the next start";
    say(line);
    statusDue_ = true;
    return true;
}

void SiteKeeper::followHours(const Cameras& cameras, const Settings& settings,
                             const std::vector<ofSoundPlayer*>& sounds, std::time_t now) {
    const site::Opening opening = settings.hours.at(minuteOfDay(now));
    const std::string until = opening.changes ? site::clockText(opening.changeMinute) : "";
    // The next change can move while the scene stays open or closed, for instance after a reload,
    // and the status line shows it.
    if (until != until_) statusDue_ = true;
    until_ = until;
    // Past this point the state has flipped, so cameras are set up or closed once per change and
    // not every second.
    if (opening.open == open_) return;
    open_ = opening.open;
    statusDue_ = true;
    if (open_) {
        ofSetFrameRate(openFrameRate_);
        say(until_.empty() ? "Opening hours: open" : "Opening hours: open until " + until_);
        for (ofxDepthCamera* camera : cameras) camera->setup();
        return;
    }
    for (ofxDepthCamera* camera : cameras) camera->close();
    for (ofSoundPlayer* sound : sounds) sound->stop();
    // Four frames a second still calls update() about every 250 ms, so reloads and the next
    // opening are noticed promptly.
    ofSetFrameRate(kClosedFrameRate);
    say("Opening hours: closed until " + until_ + ", camera off");
}

// Several cameras make one line: their names, whether all deliver, the rate of the one that has
// taken the fewest frames, and everyone in view.
void SiteKeeper::sendStatus(const Cameras& cameras, std::int64_t nowMillis) {
    site::SceneStatus status;
    status.open = open_;
    status.until = until_;
    status.cameraDelivering = true;
    // Starts at the largest value so that the first camera's count replaces it; with no cameras it
    // is set to 0 below.
    std::uint64_t frames = UINT64_MAX;  // the fewest any camera took
    status.users = 0;
    for (ofxDepthCamera* camera : cameras) {
        const std::string name = camera->getCameraName();
        if (!name.empty()) status.camera += (status.camera.empty() ? "" : " + ") + name;
        status.cameraDelivering = status.cameraDelivering && camera->frameReady;
        frames = std::min<std::uint64_t>(frames, camera->getFrameNumber());
        status.users += camera->frameUsers.size();
    }
    if (cameras.empty()) frames = 0;
    // The rate over the last few seconds at least: a status sent early keeps the one before.
    const double seconds = static_cast<double>(nowMillis - rateSinceMillis_) / 1000.0;
    // A start of 0 means nothing was measured yet, so the first status takes its rate at once.
    if (seconds >= kRateSeconds || rateSinceMillis_ == 0) {
        // 150 new frames over 5 seconds give 30. A count below the stored one would wrap around in
        // the unsigned subtraction, so it gives 0 instead.
        framesPerSecond_ = seconds > 0 && frames >= framesAtRateStart_
                               ? static_cast<double>(frames - framesAtRateStart_) / seconds
                               : 0;
        framesAtRateStart_ = frames;
        rateSinceMillis_ = nowMillis;
    }
    status.framesPerSecond = framesPerSecond_;
    status.lastReconnect = lastReconnect_;
    ofSetServiceStatus(site::statusText(status));
    // A status sent early also restarts the ten second wait.
    lastStatusMillis_ = nowMillis;
    statusDue_ = false;
}
