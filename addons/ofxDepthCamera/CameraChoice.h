#pragma once
// Which depth source the camera wrapper opens: "auto" (a real camera when one opens, else the
// virtual camera), "real" (a real camera only), "virtual", or the path of an .oni recording.
// Plain data, no OpenNI, so the options code can check a value before any window opens.

#include <string>
#include <vector>

enum class CameraKind { Auto, Real, Virtual, Recording };

struct CameraChoice {
    CameraKind kind = CameraKind::Auto;
    std::string recordingPath;  // only for Recording
    // Only for Virtual: which view of a wall of virtual cameras this one shows (0 the leftmost)
    // and how many there are; 1 is the single camera's room (openni/scene/Wall.h).
    int wallView = 0;
    int wallViews = 1;

    // Reads "auto", "real", "virtual" or a path ending in ".oni" (any case). On a bad value
    // returns false and says why in `error`; `choice` is then unchanged.
    static bool parse(const std::string& text, CameraChoice& choice, std::string& error);
    // The text parse() reads back: "auto", "real", "virtual" or the recording's path.
    std::string toString() const;
};

// With two or more `virtual` entries in `choices` (one per camera), gives each its place among
// them (wallView, from 0) and their number (wallViews): the virtual cameras then show one wide
// room side by side. Otherwise leaves `choices` unchanged.
void numberVirtualWallViews(std::vector<CameraChoice>& choices);
