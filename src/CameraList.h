#pragma once
// The cameras the scene opens: `--camera` (and the settings file's `camera`) lists depth
// sources separated by commas, left to right on the screen, each one CameraChoice reads.
// Reading a list needs no OpenNI, so the options code checks it before any window opens.

#include "CameraChoice.h"

#include <cstddef>
#include <string>
#include <vector>

inline constexpr int kMaxCameras = 4;  // one wrapper (its thread, tracker and USB traffic) each

// Reads "virtual", "real,virtual", "a.oni, b.oni" (spaces around a name are dropped). On a bad
// entry, an empty one or more than kMaxCameras, returns false and says why in `error`;
// `cameras` is then unchanged.
bool parseCameraList(const std::string& text, std::vector<CameraChoice>& cameras, std::string& error);
// The text parseCameraList() reads back.
std::string cameraListText(const std::vector<CameraChoice>& cameras);

// The list as the options gave it, made ready for the wrappers just before they are made: `all`
// becomes the attached cameras (listed through OpenNI, in their stable order), at most
// kMaxCameras in all (a line says when more were chosen), and several virtual cameras become
// the views of one wall.
void prepareCameraList(std::vector<CameraChoice>& cameras);

// How the console names camera `index` (0 = the leftmost) of `cameras`: "camera 2 (virtual)";
// empty when there is only one, whose lines stay as they always were.
std::string cameraLabel(const std::vector<CameraChoice>& cameras, std::size_t index);
