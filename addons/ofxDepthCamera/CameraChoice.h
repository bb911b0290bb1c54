#pragma once
// Which depth source the camera wrapper opens: "auto" (a real camera when one opens, else the
// virtual camera), "real" (a real camera only), "virtual", or the path of an .oni recording.
// Plain data, no OpenNI, so the options code can check a value before any window opens.

#include <string>

enum class CameraKind { Auto, Real, Virtual, Recording };

struct CameraChoice {
    CameraKind kind = CameraKind::Auto;
    std::string recordingPath;  // only for Recording

    // Reads "auto", "real", "virtual" or a path ending in ".oni" (any case). On a bad value
    // returns false and says why in `error`; `choice` is then unchanged.
    static bool parse(const std::string& text, CameraChoice& choice, std::string& error);
    // The text parse() reads back: "auto", "real", "virtual" or the recording's path.
    std::string toString() const;
};
