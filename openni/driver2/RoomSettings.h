// How the room's OpenNI 2 devices present themselves, from environment variables (the control
// file's name and the devices listed when the driver starts, the rest whenever a device is opened), so that one driver
// stands in for several kinds of camera:
//   SNOWSCENE_ONI2_DEPTH    WxH of the depth stream, optionally "/100um" for 100-micrometre
//                           units (default "640x480", millimetres), e.g. "512x424/100um"
//   SNOWSCENE_ONI2_COLOR    "off": no colour stream (default: 640x480 RGB888)
//   SNOWSCENE_ONI2_CONTROL  a file read on every frame; the word "absent" unplugs the device
//                           (frames stop, OpenNI 2 is told it is gone) until the word goes;
//                           "busy" keeps it listed but refuses to open it, without a reason,
//                           as a camera held by another program or not open to the user does;
//                           "absent-N" unplugs device N only
//   SNOWSCENE_ROOM_DEVICES  N: the driver lists N devices (1 to 16, default 1), read when it starts
//   SNOWSCENE_ROOM_ORDER    "reverse": they are listed last first (as another USB scan might)
// Plain C++, no OpenNI.
#pragma once

#include <string>

namespace driver2 {

struct RoomSettings {
    int depthWidth = 640, depthHeight = 480;
    bool depthIn100um = false;
    bool color = true;
    std::string controlPath;
    int devices = 1;
    bool listedInReverse = false;

    // From the environment; a value it cannot read prints one line on stderr and keeps the default.
    static RoomSettings fromEnvironment();
    // "WxH" or "WxH/100um"; false (settings unchanged) on anything else.
    bool parseDepth(const std::string& text);
    // Whether the control file holds the word `word` now.
    bool controlSays(const std::string& word) const;
    // Whether device `number` (1 first) is unplugged now.
    bool unplugged(int number) const;
};

}  // namespace driver2
