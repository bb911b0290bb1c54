// How OpenNI finds the virtual camera's nodes: always, since it needs no hardware. The Device
// tree carries the serial number as creation info; Depth and Image trees need the Device node of
// this vendor when there is one (as a real camera's streams do), so a program that starts from
// the device list finds its streams.
#pragma once

#include <XnModuleCppInterface.h>

#include "NodeExporter.h"
#include "VirtualNodes.h"

namespace vcam {

// The virtual camera's kinds of node, one per node class (see common::NodeExporter).
template <class Node, XnProductionNodeType Type>
struct VirtualKind {
    static void describe(XnProductionNodeDescription* description);
    static XnStatus enumerate(xn::Context& context, XnProductionNodeDescription& description, xn::NodeInfoList& trees,
                              xn::EnumerationErrors* errors);
    static XnStatus create(const XnChar* instanceName, const XnChar* creationInfo, xn::NodeInfoList* neededTrees,
                           xn::ModuleProductionNode** instance);
};

using VirtualDepthExporter = common::NodeExporter<VirtualKind<VirtualDepth, XN_NODE_TYPE_DEPTH>>;
using VirtualImageExporter = common::NodeExporter<VirtualKind<VirtualImage, XN_NODE_TYPE_IMAGE>>;
using VirtualDeviceExporter = common::NodeExporter<VirtualKind<VirtualDevice, XN_NODE_TYPE_DEVICE>>;

}  // namespace vcam
