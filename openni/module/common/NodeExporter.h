// How OpenNI learns of one kind of node and makes its instances. A kind is three functions,
// given to the exporter as a `NodeKind` of the node's library:
//   describe(description)   fills the node's description (common::describeNode)
//   enumerate(context, description, trees, errors)
//                           adds the production trees it can be made in
//   create(context, instanceName, creationInfo, neededTrees, instance)
//                           makes one, in the tree OpenNI chose, for that context
// OpenNI's export macros paste the exporter's name into identifiers: ModuleExports.cpp gives
// each a plain name.
#pragma once

#include <XnCppWrapper.h>
#include <XnModuleCppInterface.h>

namespace common {

struct NodeKind {
    void (*describe)(XnProductionNodeDescription* description);
    XnStatus (*enumerate)(xn::Context& context, XnProductionNodeDescription& description, xn::NodeInfoList& trees,
                          xn::EnumerationErrors* errors);
    XnStatus (*create)(xn::Context& context, const XnChar* instanceName, const XnChar* creationInfo,
                       xn::NodeInfoList* neededTrees, xn::ModuleProductionNode** instance);
};

template <const NodeKind& kind>
class NodeExporter : public xn::ModuleExportedProductionNode {
public:
    void GetDescription(XnProductionNodeDescription* description) override { kind.describe(description); }
    XnStatus EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                      xn::EnumerationErrors* errors) override {
        XnProductionNodeDescription description;
        kind.describe(&description);
        return kind.enumerate(context, description, trees, errors);
    }
    XnStatus Create(xn::Context& context, const XnChar* instanceName, const XnChar* creationInfo,
                    xn::NodeInfoList* neededTrees, const XnChar*, xn::ModuleProductionNode** instance) override {
        return kind.create(context, instanceName, creationInfo, neededTrees, instance);
    }
    void Destroy(xn::ModuleProductionNode* instance) override { delete instance; }
};

// Adds one tree of `description` per node of `nodes`, each needing that node (a stream on its
// device, a user node on its depth node).
XnStatus addTreePerNode(XnProductionNodeDescription& description, xn::NodeInfoList& nodes, xn::NodeInfoList& trees);

}  // namespace common
