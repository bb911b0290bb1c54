#pragma once
// The kinds of depth source the wrapper tells apart, by the vendor their OpenNI nodes report:
// a real camera's own OpenNI 1 sensor module (any other vendor), an OpenNI 2 camera through our
// module's bridge ("OpenNI2"), and our virtual camera ("Snowscene"). `auto` and `real` try them
// in that order; everything else about them is the same code.

#include <string>

#include <XnOpenNI.h>

namespace camsrc {

// Lower first: 0 an OpenNI 1 camera, 1 an OpenNI 2 camera, 2 the virtual camera.
int preference(const XnProductionNodeDescription& description);
bool isVirtual(const XnProductionNodeDescription& description);

// "VENDOR/NAME" of the camera behind a Depth node: its Device node's identification when it has
// one (a bridged camera's vendor and model), else the node's own vendor and name.
std::string cameraName(XnNodeHandle depth);

// Why a recording cannot be played as it is, or "". OpenNI 1's player reads OpenNI 2's
// recordings too (the same file format) but knows nothing of OpenNI 2's depth units: a recording
// in 100 um units would show every distance ten times too far, so it is refused.
std::string recordingProblem(const std::string& path);

// Starts libOpenNI2 on the calling thread, once per process (our module's bridge keeps it
// started). Starting it loads its drivers with the working folder changed to theirs for a moment:
// done on the camera worker, the main thread's relative paths (data/...) failed meanwhile.
void startOpenNI2();

}  // namespace camsrc
