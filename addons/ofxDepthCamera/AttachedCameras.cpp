/*
 * Lists the cameras attached now and turns `all` choices into single devices. Listing makes its
 * own OpenNI context, walks the Depth nodes it enumerates, identifies each new source through that
 * camera's Device node and shuts the context down before sorting. Expansion works on plain data:
 * given a list it never touches OpenNI, and only the overload without a list goes to the hardware.
 * The source string ties both halves together, as it marks duplicates in the listing and fills the
 * device choices.
 */
#include "AttachedCameras.h"

#include <XnOpenNI.h>

#include <algorithm>
#include <tuple>

#include "CameraSources.h"

namespace ofxdepthcamera {

namespace {

// OpenNI's text answers: "" when the call fails.
std::string ask(XnStatus (*call)(XnNodeHandle, XnChar*, XnUInt32*), XnNodeHandle device) {
    char text[256] = {};
    // Goes in as the buffer's capacity. The last byte is then set to zero, so the text ends inside
    // the buffer even when an answer fills it.
    XnUInt32 size = sizeof(text);
    if (call(device, text, &size) != XN_STATUS_OK) return "";
    text[sizeof(text) - 1] = '\0';
    return text;
}

// Vendor, name and serial from the camera's Device node, made for the question; the Depth
// node's vendor and name when it has none or it will not open.
AttachedCamera identify(XnContext* context, XnNodeInfo* depth, const std::string& source) {
    const XnProductionNodeDescription& description = *xnNodeInfoGetDescription(depth);
    AttachedCamera camera{source, description.strVendor, description.strName, ""};
    XnNodeInfo* deviceTree = deviceTreeOf(depth);
    XnNodeHandle device = nullptr;
    if (!deviceTree || xnCreateProductionTree(context, deviceTree, &device) != XN_STATUS_OK) return camera;
    if (xnIsCapabilitySupported(device, XN_CAPABILITY_DEVICE_IDENTIFICATION)) {
        const std::string vendor = ask(xnGetVendorSpecificData, device);
        const std::string name = ask(xnGetDeviceName, device);
        // Both or neither: a vendor from the Device node is never paired with a name from the
        // Depth node.
        if (!vendor.empty() && !name.empty()) {
            camera.vendor = vendor;
            camera.name = name;
        }
        camera.serial = ask(xnGetSerialNumber, device);
        // The bridge gives a device's URI when its driver has no serial: no serial at all.
        if (camera.serial == source) camera.serial.clear();
    }
    xnProductionNodeRelease(device);
    return camera;
}

}  // namespace

std::vector<AttachedCamera> listCameras() {
    startOpenNI2();
    std::vector<AttachedCamera> cameras;
    XnContext* context = nullptr;
    if (xnInit(&context) != XN_STATUS_OK) return cameras;
    XnNodeInfoList* depths = nullptr;
    if (xnEnumerateProductionTrees(context, XN_NODE_TYPE_DEPTH, nullptr, &depths, nullptr) == XN_STATUS_OK) {
        for (XnNodeInfoListIterator it = xnNodeInfoListGetFirst(depths); xnNodeInfoListIteratorIsValid(it);
             it = xnNodeInfoListGetNext(it)) {
            XnNodeInfo* depth = xnNodeInfoListGetCurrent(it);
            const std::string source = deviceSource(depth);
            const bool seen = std::any_of(cameras.begin(), cameras.end(),
                                          [&source](const AttachedCamera& c) { return c.source == source; });
            // Tested before identify(), so a skipped or repeated source costs no opening of its
            // device.
            if (isVirtual(*xnNodeInfoGetDescription(depth)) || source.empty() || seen) continue;
            cameras.push_back(identify(context, depth, source));
        }
        // The node infos used in the loop belong to this list, so it is freed only after the last
        // one is read.
        xnNodeInfoListFree(depths);
    }
    xnShutdown(context);
    sortCameras(cameras);
    return cameras;
}

void sortCameras(std::vector<AttachedCamera>& cameras) {
    std::sort(cameras.begin(), cameras.end(), [](const AttachedCamera& a, const AttachedCamera& b) {
        // False sorts before true, so an empty serial puts a camera last. Serials "B", "" and "A"
        // come out as "A", "B", "". Equal serials fall back to the source, and comparison is by
        // character: "10" precedes "9".
        return std::make_tuple(a.serial.empty(), a.serial, a.source) <
               std::make_tuple(b.serial.empty(), b.serial, b.source);
    });
}

std::string describeCamera(const AttachedCamera& camera) {
    std::string line = camera.source + "  " + camera.vendor + "/" + camera.name;
    if (!camera.serial.empty()) line += "  serial " + camera.serial;
    return line;
}

std::vector<CameraChoice> expandAllCameras(const std::vector<CameraChoice>& choices,
                                           const std::vector<AttachedCamera>& attached) {
    std::vector<CameraChoice> expanded;
    // Looks at the whole of `choices`, later entries included, and at what has been added so far.
    // With A and B attached, `all` followed by device B gives A, then B: the `all` leaves B to its
    // own entry.
    const auto named = [&choices, &expanded](const std::string& source) {
        const auto isIt = [&source](const CameraChoice& c) {
            return c.kind == CameraKind::Device && c.deviceSource == source;
        };
        return std::any_of(choices.begin(), choices.end(), isIt) || std::any_of(expanded.begin(), expanded.end(), isIt);
    };
    for (const CameraChoice& choice : choices) {
        if (choice.kind != CameraKind::All) {
            expanded.push_back(choice);
            continue;
        }
        for (const AttachedCamera& camera : attached) {
            if (named(camera.source)) continue;
            // Copied from the `all` entry, so its remaining fields carry over to each device.
            CameraChoice device = choice;
            device.kind = CameraKind::Device;
            device.deviceSource = camera.source;
            expanded.push_back(device);
        }
        // Tests the attached list, not what was added: when every attached camera is already
        // named, this `all` simply adds nothing.
        if (attached.empty()) {
            CameraChoice real = choice;
            real.kind = CameraKind::Real;
            expanded.push_back(real);
        }
    }
    return expanded;
}

std::vector<CameraChoice> expandAllCameras(const std::vector<CameraChoice>& choices) {
    const bool hasAll =
        std::any_of(choices.begin(), choices.end(), [](const CameraChoice& c) { return c.kind == CameraKind::All; });
    return hasAll ? expandAllCameras(choices, listCameras()) : choices;
}

}  // namespace ofxdepthcamera
