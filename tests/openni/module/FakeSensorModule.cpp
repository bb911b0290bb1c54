// A stand-in for a real camera's sensor module: the virtual camera's nodes under the vendor name
// such modules report, to check which one OpenNI picks when both are installed, and to play the
// faults of a real camera.
//
// The faults come from a control file named by SNOWSCENE_STANDIN_CONTROL, read on every check so
// that a test (or whoever drives a separate process) changes them by rewriting the file. It holds
// any of these words; without the variable or the file the camera simply works:
//   absent      the camera is not listed at all (unplugged)
//   fail        listed, but creating its nodes fails as when another program holds it
//   depth-only  no colour stream: only a Depth node is listed
//   stopped     no new frames (a stalled driver); they resume when the word goes
//   error       every frame update fails with a device status (a driver fault)
#include <XnModuleCppRegistratration.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "VirtualExporters.h"
#include "VirtualNodes.h"

namespace {

bool controlSays(const char* word) {
    const char* path = std::getenv("SNOWSCENE_STANDIN_CONTROL");
    if (!path || !*path) return false;
    std::ifstream file(path);
    std::string token;
    while (file >> token) {
        if (token == word) return true;
    }
    return false;
}

// Where a sensor module's trees say the camera is plugged in (USB vendor/product@bus/address),
// so that the camera can be chosen by it.
constexpr const char* kConnection = "1d27/0600@1/7";

void describeAsSensor(XnProductionNodeDescription* description) {
    std::strcpy(description->strVendor, "PrimeSense");
    std::strcpy(description->strName, "SensorV2");
}

template <class Node>
class FaultyNode : public Node {
public:
    XnBool IsNewDataAvailable(XnUInt64& timestamp) override {
        if (controlSays("stopped")) return FALSE;
        return Node::IsNewDataAvailable(timestamp);
    }
    XnStatus UpdateData() override {
        if (controlSays("error")) return XN_STATUS_DEVICE_NOT_CONNECTED;
        return Node::UpdateData();
    }
};

template <class Node, XnProductionNodeType Type, const common::NodeKind& kind>
class SensorExporter : public xn::ModuleExportedProductionNode {
public:
    void GetDescription(XnProductionNodeDescription* description) override {
        inner.GetDescription(description);
        describeAsSensor(description);
    }
    XnStatus EnumerateProductionTrees(xn::Context&, xn::NodeInfoList& trees, xn::EnumerationErrors*) override {
        if (controlSays("absent") || (Type == XN_NODE_TYPE_IMAGE && controlSays("depth-only"))) return XN_STATUS_OK;
        XnProductionNodeDescription description;
        GetDescription(&description);
        return trees.Add(description, kConnection, nullptr);
    }
    XnStatus Create(xn::Context&, const XnChar*, const XnChar*, xn::NodeInfoList*, const XnChar*,
                    xn::ModuleProductionNode** instance) override {
        if (controlSays("fail")) return XN_STATUS_DEVICE_NOT_CONNECTED;
        *instance = new FaultyNode<Node>();
        return XN_STATUS_OK;
    }
    void Destroy(xn::ModuleProductionNode* instance) override { delete instance; }

private:
    common::NodeExporter<kind> inner;
};

}  // namespace

using SensorDepthExporter = SensorExporter<vcam::VirtualDepth, XN_NODE_TYPE_DEPTH, vcam::kVirtualDepth>;
using SensorImageExporter = SensorExporter<vcam::VirtualImage, XN_NODE_TYPE_IMAGE, vcam::kVirtualImage>;

XN_EXPORT_MODULE(xn::Module)
XN_EXPORT_DEPTH(SensorDepthExporter)
XN_EXPORT_IMAGE(SensorImageExporter)
