// How OpenNI 1 finds the bridge's nodes: a Device tree per OpenNI 2 device libOpenNI2 lists
// (its URI as creation info), and Depth and Image trees that need one of those Device trees, as
// a real camera's streams do. Every bridged node has the vendor kVendor.
#pragma once

#include <XnModuleCppInterface.h>

namespace bridge {

// Sorts before the sensor modules' "PrimeSense" and our "Snowscene", so a configuration file's
// <Node type="Depth"> (stock samples, viewers) takes an OpenNI 2 camera when there is one.
extern const char* const kVendor;

template <XnProductionNodeType Type>
class BridgeExporter : public xn::ModuleExportedProductionNode {
public:
    void GetDescription(XnProductionNodeDescription* description) override;
    XnStatus EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees, xn::EnumerationErrors* errors) override;
    XnStatus Create(xn::Context& context, const XnChar* instanceName, const XnChar* creationInfo,
                    xn::NodeInfoList* neededTrees, const XnChar* configurationDir,
                    xn::ModuleProductionNode** instance) override;
    void Destroy(xn::ModuleProductionNode* instance) override;
};

using BridgeDeviceExporter = BridgeExporter<XN_NODE_TYPE_DEVICE>;
using BridgeDepthExporter = BridgeExporter<XN_NODE_TYPE_DEPTH>;
using BridgeImageExporter = BridgeExporter<XN_NODE_TYPE_IMAGE>;

}  // namespace bridge
