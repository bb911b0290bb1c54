/*
 * Builds the driver's settings from environment variables and answers questions about the control
 * file. fromEnvironment starts from the defaults and lets each variable that is set and accepted
 * replace its own part, so the caller gets a complete set. Of the control file only the path is
 * kept: each question opens and reads it anew, so an edit shows at the next call.
 */
#include "RoomSettings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace driver2 {

namespace {
constexpr int kMostDevices = 16;
}  // namespace

bool RoomSettings::parseDepth(const std::string& text) {
    int width = 0, height = 0, used = 0;
    // %n stores the characters consumed but is not counted in the result, hence 2: "512x424/100um"
    // sets used to 7 and leaves "/100um" as the rest.
    if (std::sscanf(text.c_str(), "%dx%d%n", &width, &height, &used) != 2) return false;
    const std::string rest = text.substr(static_cast<size_t>(used));
    if (width < 16 || height < 16 || width > 4096 || height > 4096) return false;
    if (!rest.empty() && rest != "/100um" && rest != "/mm") return false;
    depthWidth = width;
    depthHeight = height;
    depthIn100um = rest == "/100um";
    return true;
}

RoomSettings RoomSettings::fromEnvironment() {
    RoomSettings settings;
    if (const char* depth = std::getenv("SNOWSCENE_ONI2_DEPTH"); depth && *depth && !settings.parseDepth(depth)) {
        std::fprintf(stderr, "snowscene room driver: SNOWSCENE_ONI2_DEPTH=%s is not WxH[/100um]; using 640x480 mm\n",
                     depth);
    }
    if (const char* color = std::getenv("SNOWSCENE_ONI2_COLOR")) settings.color = std::string(color) != "off";
    if (const char* control = std::getenv("SNOWSCENE_ONI2_CONTROL")) settings.controlPath = control;
    if (const char* devices = std::getenv("SNOWSCENE_ROOM_DEVICES"); devices && *devices) {
        char* end = nullptr;
        const long count = std::strtol(devices, &end, 10);
        // The number must end the text, so "3x" is refused just as 0 and 17 are.
        if (*end == '\0' && count >= 1 && count <= kMostDevices) {
            settings.devices = static_cast<int>(count);
        } else {
            std::fprintf(stderr,
                         "snowscene room driver: SNOWSCENE_ROOM_DEVICES=%s is not 1 to %d; listing one device\n",
                         devices, kMostDevices);
        }
    }
    if (const char* order = std::getenv("SNOWSCENE_ROOM_ORDER"))
        settings.listedInReverse = std::string(order) == "reverse";
    return settings;
}

// Compares whole words, so "absent-12" does not unplug device 1. A file that cannot be opened
// yields no words, hence false.
bool RoomSettings::controlSays(const std::string& word) const {
    if (controlPath.empty()) return false;
    std::ifstream file(controlPath);
    std::string token;
    while (file >> token) {
        if (token == word) return true;
    }
    return false;
}

bool RoomSettings::unplugged(int number) const {
    return controlSays("absent") || controlSays("absent-" + std::to_string(number));
}

}  // namespace driver2
