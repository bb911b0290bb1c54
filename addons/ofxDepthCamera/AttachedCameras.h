#pragma once
// The cameras attached now, as --list-cameras prints them and `--camera all` opens them: every
// real camera OpenNI offers (OpenNI 1 sensor modules' cameras and OpenNI 2 devices through our
// module's bridge), never the virtual camera, which is always there as `virtual`.

#include <string>
#include <vector>

#include "CameraChoice.h"

namespace ofxdepthcamera {

struct AttachedCamera {
    std::string source;  // what --camera takes: "VID/PID@BUS/ADDR" or "SCHEME://..."
    std::string vendor;  // the camera's own identification when it gives one, else its OpenNI node's
    std::string name;
    std::string serial;  // empty when the camera gives none
};

// The attached cameras in a stable order (sortCameras). Opens each briefly for its
// identification; one that will not open (held by another program) is listed without a serial.
std::vector<AttachedCamera> listCameras();

// The order that survives reboots and re-plugging, whatever order the drivers list in: cameras
// with a serial first, by serial; then the others by source (a USB port's address).
void sortCameras(std::vector<AttachedCamera>& cameras);

// One line of --list-cameras: "SOURCE  VENDOR/NAME", then "  serial SERIAL" when there is one.
std::string describeCamera(const AttachedCamera& camera);

// `choices` with each `all` replaced by the `attached` cameras' sources in their order, leaving
// out those named elsewhere in `choices` (or by an earlier `all`). With no camera attached, `all`
// becomes `real` (it then waits for a camera as `real` does).
std::vector<CameraChoice> expandAllCameras(const std::vector<CameraChoice>& choices,
                                           const std::vector<AttachedCamera>& attached);
// The same with the cameras attached now; lists them only when `choices` holds an `all`.
std::vector<CameraChoice> expandAllCameras(const std::vector<CameraChoice>& choices);

}  // namespace ofxdepthcamera
