#include "BridgeExporters.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "BridgeNodes.h"
#include "NodeDescription.h"
#include "Oni2Runtime.h"

namespace bridge {

const char* const kVendor = "OpenNI2";

namespace {

const char* nodeName(XnProductionNodeType type) {
    switch (type) {
    case XN_NODE_TYPE_DEPTH: return "OpenNI2Depth";
    case XN_NODE_TYPE_IMAGE: return "OpenNI2Image";
    default: return "OpenNI2Device";
    }
}

// Whether the device at `uri` has a stream of `sensor`: asked of the open device when a node holds
// it, else by opening it for the question (a device that does not open is not listed).
bool hasSensor(Oni2Runtime& runtime, const std::string& uri, openni::SensorType sensor) {
    std::shared_ptr<openni::Device> device = runtime.openedAlready(uri);
    std::string why;
    if (!device) device = runtime.open(uri, why);
    return device && device->hasSensor(sensor);
}

// The URI of the device a stream node hangs on: its needed Device tree's, or its own creation
// info when made without one.
std::string deviceUri(const XnChar* creationInfo, xn::NodeInfoList* neededTrees) {
    if (neededTrees) {
        for (xn::NodeInfoList::Iterator it = neededTrees->Begin(); it != neededTrees->End(); ++it) {
            xn::NodeInfo info = *it;
            if (info.GetDescription().Type == XN_NODE_TYPE_DEVICE) return info.GetCreationInfo();
        }
    }
    return creationInfo ? creationInfo : "";
}

template <class Node>
XnStatus createStreamNode(const std::string& uri, openni::SensorType sensor, xn::ModuleProductionNode** instance) {
    Oni2Runtime* runtime = Oni2Runtime::instance();
    if (!runtime || uri.empty()) return XN_STATUS_DEVICE_NOT_CONNECTED;
    std::string why;
    std::shared_ptr<openni::Device> device = runtime->open(uri, why);
    Node* node = device ? new (std::nothrow) Node() : nullptr;
    if (node && node->open(device, sensor, why)) {
        *instance = node;
        return XN_STATUS_OK;
    }
    delete node;
    if (why.empty()) why = "out of memory";  // the node itself could not be made
    std::fprintf(stderr, "OpenNI 2 bridge: %s of %s not opened: %s\n",
                 sensor == openni::SENSOR_DEPTH ? "depth" : "colour", uri.c_str(), why.c_str());
    return device ? XN_STATUS_ERROR : XN_STATUS_DEVICE_NOT_CONNECTED;
}

template <XnProductionNodeType Type>
void describe(XnProductionNodeDescription* description) {
    common::describeNode(description, Type, nodeName(Type), kVendor);
}

template <XnProductionNodeType Type>
XnStatus enumerate(xn::Context& context, XnProductionNodeDescription& description, xn::NodeInfoList& trees,
                   xn::EnumerationErrors*) {
    Oni2Runtime* runtime = Oni2Runtime::instance();
    if (!runtime) return XN_STATUS_OK;
    if (Type == XN_NODE_TYPE_DEVICE) {
        for (const openni::DeviceInfo& device : runtime->devices()) {
            const XnStatus status = trees.Add(description, device.getUri(), nullptr);
            if (status != XN_STATUS_OK) return status;
        }
        return XN_STATUS_OK;
    }
    // One tree per bridged Device tree (existing ones included) whose device has the stream.
    xn::Query query;
    query.SetVendor(kVendor);
    xn::NodeInfoList devices;
    if (context.EnumerateProductionTrees(XN_NODE_TYPE_DEVICE, &query, devices, nullptr) != XN_STATUS_OK) {
        return XN_STATUS_OK;
    }
    const openni::SensorType sensor = Type == XN_NODE_TYPE_DEPTH ? openni::SENSOR_DEPTH : openni::SENSOR_COLOR;
    for (xn::NodeInfoList::Iterator it = devices.Begin(); it != devices.End(); ++it) {
        const std::string uri = (*it).GetCreationInfo();
        // Depth is listed for every device, so that one that does not open is reported as such.
        if (Type == XN_NODE_TYPE_IMAGE && !hasSensor(*runtime, uri, sensor)) continue;
        xn::NodeInfoList needed;
        XnStatus status = needed.AddNodeFromAnotherList(it);
        if (status == XN_STATUS_OK) status = trees.Add(description, nullptr, &needed);
        if (status != XN_STATUS_OK) return status;
    }
    return XN_STATUS_OK;
}

template <XnProductionNodeType Type>
XnStatus create(xn::Context&, const XnChar*, const XnChar* creationInfo, xn::NodeInfoList* neededTrees,
                xn::ModuleProductionNode** instance) {
    if constexpr (Type == XN_NODE_TYPE_DEVICE) {
        Oni2Runtime* runtime = Oni2Runtime::instance();
        if (!runtime || !creationInfo) return XN_STATUS_DEVICE_NOT_CONNECTED;
        std::string why;
        std::shared_ptr<openni::Device> device = runtime->open(creationInfo, why);
        if (!device) {
            std::fprintf(stderr, "OpenNI 2 bridge: %s not opened: %s\n", creationInfo, why.c_str());
            return XN_STATUS_DEVICE_NOT_CONNECTED;
        }
        auto* node = new (std::nothrow) BridgedDevice(device);
        if (!node) return XN_STATUS_ALLOC_FAILED;
        *instance = node;
        return XN_STATUS_OK;
    } else if constexpr (Type == XN_NODE_TYPE_DEPTH) {
        return createStreamNode<BridgedDepth>(deviceUri(creationInfo, neededTrees), openni::SENSOR_DEPTH, instance);
    } else {
        return createStreamNode<BridgedImage>(deviceUri(creationInfo, neededTrees), openni::SENSOR_COLOR, instance);
    }
}

template <XnProductionNodeType Type>
constexpr common::NodeKind kind() {
    return {&describe<Type>, &enumerate<Type>, &create<Type>};
}

}  // namespace

const common::NodeKind kBridgeDevice = kind<XN_NODE_TYPE_DEVICE>();
const common::NodeKind kBridgeDepth = kind<XN_NODE_TYPE_DEPTH>();
const common::NodeKind kBridgeImage = kind<XN_NODE_TYPE_IMAGE>();

}  // namespace bridge
