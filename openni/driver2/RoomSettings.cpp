#include "RoomSettings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace driver2 {

bool RoomSettings::parseDepth(const std::string& text) {
    int width = 0, height = 0, used = 0;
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
    return settings;
}

bool RoomSettings::controlSays(const char* word) const {
    if (controlPath.empty()) return false;
    std::ifstream file(controlPath);
    std::string token;
    while (file >> token) {
        if (token == word) return true;
    }
    return false;
}

}  // namespace driver2
