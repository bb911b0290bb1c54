/*
 * Finds, opens and names cameras through OpenNI's node trees, telling the kinds apart by vendor
 * string. createCamera() lists the Depth trees, filters and ranks them, opens the first that
 * works, then looks for an Image node that sameDevice() accepts. The handles collect in the
 * caller's `held`, which tellWallView() goes through before the nodes generate. recordingProblem()
 * stands apart and looks at a file in an OpenNI context of its own.
 */
#include "CameraSources.h"

#include <OpenNI.h>

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace ofxdepthcamera {

namespace {

// preference() compares these with strcmp, so they must match the reported vendor exactly, case
// included.
constexpr const char* kVirtualVendor = "Snowscene";
constexpr const char* kBridgeVendor = "OpenNI2";

// The needed Device node of a node, if it has one and it exists.
XnNodeHandle deviceOf(XnNodeHandle node) {
    // The handle comes with a reference of its own, which the caller has to release.
    XnNodeInfo* device = deviceTreeOf(xnGetNodeInfo(node));
    return device ? xnNodeInfoGetRefHandle(device) : nullptr;
}

const XnProductionNodeDescription& describe(XnNodeInfo* info) { return *xnNodeInfoGetDescription(info); }

std::string nameOf(const XnProductionNodeDescription& description) {
    return std::string(description.strVendor) + "/" + description.strName;
}

// Instance names of the Device nodes a node hangs on (real sensors' maps need one).
std::vector<std::string> devicesOf(XnNodeInfo* info) {
    // Only directly needed nodes are looked at, and their order is kept because sameDevice()
    // compares the lists element by element.
    std::vector<std::string> devices;
    XnNodeInfoList* needed = xnNodeInfoGetNeededNodes(info);
    for (XnNodeInfoListIterator it = xnNodeInfoListGetFirst(needed); xnNodeInfoListIteratorIsValid(it);
         it = xnNodeInfoListGetNext(it)) {
        XnNodeInfo* node = xnNodeInfoListGetCurrent(it);
        if (describe(node).Type == XN_NODE_TYPE_DEVICE) devices.push_back(xnNodeInfoGetInstanceName(node));
    }
    return devices;
}

// An Image node of the device `depth` hangs on, into `held`, when one is offered and opens.
void createImageOfDevice(XnContext* context, XnNodeHandle depth, std::vector<XnNodeHandle>& held) {
    XnNodeInfoList* images = nullptr;
    // A failure here is silent: colour is optional, and the camera goes on with depth alone.
    if (xnEnumerateProductionTrees(context, XN_NODE_TYPE_IMAGE, nullptr, &images, nullptr) != XN_STATUS_OK) return;
    for (XnNodeInfoListIterator im = xnNodeInfoListGetFirst(images); xnNodeInfoListIteratorIsValid(im);
         im = xnNodeInfoListGetNext(im)) {
        XnNodeHandle image = nullptr;
        // The device is compared first, so no other camera's Image node is ever opened; one that
        // fails to open lets the search go on.
        if (sameDevice(xnGetNodeInfo(depth), xnNodeInfoListGetCurrent(im)) &&
            xnCreateProductionTree(context, xnNodeInfoListGetCurrent(im), &image) == XN_STATUS_OK) {
            held.push_back(image);
            break;
        }
    }
    xnNodeInfoListFree(images);
}

}  // namespace

int preference(const XnProductionNodeDescription& description) {
    if (std::strcmp(description.strVendor, kVirtualVendor) == 0) return 2;
    if (std::strcmp(description.strVendor, kBridgeVendor) == 0) return 1;
    return 0;
}

bool isVirtual(const XnProductionNodeDescription& description) { return preference(description) == 2; }

std::string cameraName(XnNodeHandle depth) {
    const XnProductionNodeDescription& description = *xnNodeInfoGetDescription(xnGetNodeInfo(depth));
    std::string name = std::string(description.strVendor) + "/" + description.strName;
    XnNodeHandle device = deviceOf(depth);
    // Without a Device node the Depth node's own vendor and name are the answer.
    if (!device) return name;
    if (xnIsCapabilitySupported(device, XN_CAPABILITY_DEVICE_IDENTIFICATION)) {
        char vendor[256] = {}, model[256] = {};
        XnUInt32 vendorSize = sizeof(vendor), modelSize = sizeof(model);
        // Both strings must be read and be non-empty; otherwise the node's own name stays whole
        // instead of being half replaced.
        if (xnGetVendorSpecificData(device, vendor, &vendorSize) == XN_STATUS_OK &&
            xnGetDeviceName(device, model, &modelSize) == XN_STATUS_OK && vendor[0] && model[0]) {
            name = std::string(vendor) + "/" + model;
        }
    }
    xnProductionNodeRelease(device);
    return name;
}

// Two nodes without any Device node have equal, empty lists, so for them the vendor alone decides.
bool sameDevice(XnNodeInfo* depth, XnNodeInfo* image) {
    return std::strcmp(describe(depth).strVendor, describe(image).strVendor) == 0 &&
           devicesOf(depth) == devicesOf(image);
}

// The result belongs to `tree` and is not the caller's to free.
XnNodeInfo* deviceTreeOf(XnNodeInfo* tree) {
    XnNodeInfoList* needed = xnNodeInfoGetNeededNodes(tree);
    for (XnNodeInfoListIterator it = xnNodeInfoListGetFirst(needed); xnNodeInfoListIteratorIsValid(it);
         it = xnNodeInfoListGetNext(it)) {
        if (describe(xnNodeInfoListGetCurrent(it)).Type == XN_NODE_TYPE_DEVICE) return xnNodeInfoListGetCurrent(it);
    }
    return nullptr;
}

std::string deviceSource(XnNodeInfo* depth) {
    XnNodeInfo* device = deviceTreeOf(depth);
    // The Depth tree's own creation info is used only when there is no Device tree. A null would
    // be invalid for std::string, hence the "" below.
    const XnChar* info = xnNodeInfoGetCreationInfo(device ? device : depth);
    return info ? info : "";
}

bool createCamera(XnContext* context, const CandidateFilter& wanted, std::vector<XnNodeHandle>& held,
                  std::string& failures, bool& listed) {
    XnNodeInfoList* depths = nullptr;
    if (xnEnumerateProductionTrees(context, XN_NODE_TYPE_DEPTH, nullptr, &depths, nullptr) != XN_STATUS_OK)
        return false;
    std::vector<XnNodeInfo*> candidates;
    for (XnNodeInfoListIterator it = xnNodeInfoListGetFirst(depths); xnNodeInfoListIteratorIsValid(it);
         it = xnNodeInfoListGetNext(it)) {
        if (wanted(xnNodeInfoListGetCurrent(it))) candidates.push_back(xnNodeInfoListGetCurrent(it));
    }
    // Stable, so that cameras of one kind stay in OpenNI's order. Vendors listed as "Snowscene",
    // "OpenNI2" and some other rank 2, 1 and 0, and are tried in the reverse of that listing.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](XnNodeInfo* a, XnNodeInfo* b) { return preference(describe(a)) < preference(describe(b)); });
    bool created = false;
    for (XnNodeInfo* candidate : candidates) {
        // Set before the attempt, so the caller can tell a camera that would not open from none
        // being there. It is never set to false here; the caller has to start it so.
        listed = true;
        XnNodeHandle depth = nullptr;
        const XnStatus status = xnCreateProductionTree(context, candidate, &depth);
        if (status != XN_STATUS_OK) {
            if (!failures.empty()) failures += ", ";
            failures += nameOf(describe(candidate)) + " (" + xnGetStatusString(status) + ")";
            // A candidate that fails is only noted, and the next one gets its turn.
            continue;
        }
        held.push_back(depth);
        created = true;
        createImageOfDevice(context, depth, held);
        break;
    }
    // The candidates point into this list, so it can go only once none of them is needed.
    xnNodeInfoListFree(depths);
    return created;
}

// The nodes' integer properties, set in this order (openni/module/vcam/VirtualNodes.h).
void tellWallView(const std::vector<XnNodeHandle>& held, int view, int views) {
    if (views <= 1) return;
    for (XnNodeHandle node : held) {
        const XnProductionNodeDescription& description = *xnNodeInfoGetDescription(xnGetNodeInfo(node));
        if (!isVirtual(description) || description.Type == XN_NODE_TYPE_DEVICE) continue;
        // The number of views goes first, and the view is set only on a node that accepted it.
        if (xnSetIntProperty(node, "WallViews", static_cast<XnUInt64>(views)) == XN_STATUS_OK) {
            xnSetIntProperty(node, "WallView", static_cast<XnUInt64>(view));
        }
    }
}

// OpenNI 2's recorder adds its pixel format as the property "oniPixelFormat" (100: depth in mm,
// 101: in 100 um); an OpenNI 1 player shows it on the recording's Depth node.
std::string recordingProblem(const std::string& path) {
    // A separate context keeps the file's nodes out of the one the camera runs in.
    XnContext* probe = nullptr;
    // "" here means only that no unit problem was found: a file that cannot be opened also ends in
    // "".
    if (xnInit(&probe) != XN_STATUS_OK) return "";
    XnUInt64 format = 0;
    XnNodeHandle player = nullptr;
    if (xnContextOpenFileRecordingEx(probe, path.c_str(), &player) == XN_STATUS_OK) {
        XnNodeHandle depth = nullptr;
        if (xnFindExistingRefNodeByType(probe, XN_NODE_TYPE_DEPTH, &depth) == XN_STATUS_OK) {
            // A recording without the property counts as format 0 and is let through.
            if (xnGetIntProperty(depth, "oniPixelFormat", &format) != XN_STATUS_OK) format = 0;
            xnProductionNodeRelease(depth);
        }
        xnProductionNodeRelease(player);
    }
    xnShutdown(probe);
    constexpr XnUInt64 kDepth100um = 101;
    // At 2 m such a recording stores 20000, which read as millimetres would be 20 m.
    if (format == kDepth100um)
        return path + " holds depth in 100 um units (an OpenNI 2 recording); only millimetres play";
    return "";
}

// The static is initialised by the first call alone, on whichever thread makes it, so setup()
// calls this before it starts the capture thread. A failure is kept too: later calls do not try
// again.
void startOpenNI2() {
    // Never shut down, as the bridge never does (see openni/module/bridge/Oni2Runtime.cpp).
    static const bool started = openni::OpenNI::initialize() == openni::STATUS_OK;
    (void)started;  // without it the bridge says so itself
}

}  // namespace ofxdepthcamera
