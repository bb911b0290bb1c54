#pragma once
// Which depth source the camera wrapper opens: "auto" (a real camera when one opens, else the
// virtual camera), "real" (a real camera only), "virtual", the path of an .oni recording, one
// attached camera by its device source (as --list-cameras prints it), or "all" (every attached
// camera, expandAllCameras() in CameraList.h turns it into their device sources).
// Plain data, no OpenNI, so the options code can check a value before any window opens.

#include <string>
#include <vector>

enum class CameraKind { Auto, Real, Virtual, Recording, Device, All };

struct CameraChoice {
    CameraKind kind = CameraKind::Auto;
    std::string recordingPath;  // only for Recording
    std::string deviceSource;   // only for Device: "VID/PID@BUS/ADDR" or "SCHEME://..."
    // Only for Virtual: which view of a wall of virtual cameras this one shows (0 the leftmost)
    // and how many there are; 1 is the single camera's room (openni/scene/Wall.h).
    int wallView = 0;
    int wallViews = 1;

    // Reads "auto", "real", "virtual", "all" (any case), a path ending in ".oni" (any case) or a
    // device source (isDeviceSource). On a bad value returns false and says why in `error`;
    // `choice` is then unchanged.
    static bool parse(const std::string& text, CameraChoice& choice, std::string& error);
    // The text parse() reads back: the keyword, the recording's path or the device source.
    std::string toString() const;
};

// Whether `text` names one attached camera the way OpenNI does: an OpenNI 1 device's USB
// connection, or the URI of an OpenNI 2 device (the PS1080 driver's URIs are USB connections
// too):
//   VID/PID@BUS/ADDR   vendor and product ids in hex (1-4 digits), bus and address in decimal
//   SCHEME://REST      a URI scheme (a letter, then letters, digits, + - .) and anything after
// Neither form can be a keyword's typo; a recording is told apart first by its ".oni".
bool isDeviceSource(const std::string& text);

// With two or more `virtual` entries in `choices` (one per camera), gives each its place among
// them (wallView, from 0) and their number (wallViews): the virtual cameras then show one wide
// room side by side. Otherwise leaves `choices` unchanged.
void numberVirtualWallViews(std::vector<CameraChoice>& choices);
