// How the room's OpenNI 2 device presents itself, from environment variables (the control file's
// name when the driver starts, the rest whenever the device is opened), so that one driver
// stands in for several kinds of camera:
//   SNOWSCENE_ONI2_DEPTH    WxH of the depth stream, optionally "/100um" for 100-micrometre
//                           units (default "640x480", millimetres), e.g. "512x424/100um"
//   SNOWSCENE_ONI2_COLOR    "off": no colour stream (default: 640x480 RGB888)
//   SNOWSCENE_ONI2_CONTROL  a file read on every frame; the word "absent" unplugs the device
//                           (frames stop, OpenNI 2 is told it is gone) until the word goes;
//                           "busy" keeps it listed but refuses to open it, without a reason,
//                           as a camera held by another program or not open to the user does
// Plain C++, no OpenNI.
#pragma once

#include <string>

namespace driver2 {

struct RoomSettings {
    int depthWidth = 640, depthHeight = 480;
    bool depthIn100um = false;
    bool color = true;
    std::string controlPath;

    // From the environment; a value it cannot read prints one line on stderr and keeps the default.
    static RoomSettings fromEnvironment();
    // "WxH" or "WxH/100um"; false (settings unchanged) on anything else.
    bool parseDepth(const std::string& text);
    // Whether the control file holds the word `word` now.
    bool controlSays(const char* word) const;
};

}  // namespace driver2
