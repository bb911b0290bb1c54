#pragma once
// The kinds of depth source the wrapper tells apart, by the vendor their OpenNI nodes report:
// a real camera's own OpenNI 1 sensor module (any other vendor), an OpenNI 2 camera through our
// module's bridge ("OpenNI2"), and our virtual camera ("Snowscene"). `auto` and `real` try them
// in that order; everything else about them is the same code.

#include <functional>
#include <string>
#include <vector>

#include <XnOpenNI.h>

namespace ofxdepthcamera {

// Lower first: 0 an OpenNI 1 camera, 1 an OpenNI 2 camera, 2 the virtual camera.
int preference(const XnProductionNodeDescription& description);
bool isVirtual(const XnProductionNodeDescription& description);

// The device source of a Depth tree, as --camera takes it: the creation info of the Device tree
// it needs (an OpenNI 1 sensor's USB connection, the bridge's OpenNI 2 device URI), else its own
// creation info; "" when it has neither (such a camera cannot be chosen by source).
std::string deviceSource(XnNodeInfo* depth);
// The Device tree a node's tree needs, or null.
XnNodeInfo* deviceTreeOf(XnNodeInfo* tree);

// "VENDOR/NAME" of the camera behind a Depth node: its Device node's identification when it has
// one (a bridged camera's vendor and model), else the node's own vendor and name.
std::string cameraName(XnNodeHandle depth);

// Why a recording cannot be played as it is, or "". OpenNI 1's player reads OpenNI 2's
// recordings too (the same file format) but knows nothing of OpenNI 2's depth units: a recording
// in 100 um units would show every distance ten times too far, so it is refused.
std::string recordingProblem(const std::string& path);

// Which Depth trees a connection may take.
using CandidateFilter = std::function<bool(XnNodeInfo* depth)>;

// Creates the Depth node of the first listed candidate that `wanted` accepts and that opens (kinds
// of camera in preference order, OpenNI's order within a kind), and an Image node of the same
// device when one is offered. Handles created go to `held`; candidates that failed are described
// in `failures` ("VENDOR/NAME (REASON), ..."); `listed` tells whether any candidate was wanted.
bool createCamera(XnContext* context, const CandidateFilter& wanted, std::vector<XnNodeHandle>& held,
                  std::string& failures, bool& listed);
// Tells the virtual camera's Depth and Image nodes among `held` which view of a wall of
// `views` virtual cameras they show (before they start generating); nothing when `views` is 1.
// A view the nodes refuse leaves them on the single camera's room, with the node's line on stderr.
void tellWallView(const std::vector<XnNodeHandle>& held, int view, int views);
// Colour belongs with the depth when both come from one module and, where they hang on a device
// node, from the same device.
bool sameDevice(XnNodeInfo* depth, XnNodeInfo* image);

// Starts libOpenNI2 on the calling thread, once per process (our module's bridge keeps it
// started). Starting it loads its drivers with the working folder changed to theirs for a moment:
// done on the camera worker, the main thread's relative paths (data/...) failed meanwhile.
void startOpenNI2();

}  // namespace ofxdepthcamera
