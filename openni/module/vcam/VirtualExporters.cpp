/*
 * Gives the exporters in the header the three callbacks they need for a kind of node: describe,
 * enumerate and create. kind() binds the templates to one node class and type at compile time and
 * packs their addresses into a NodeKind constant. Enumeration offers production trees; creation
 * then builds the node and, for Depth and Image, enters it in the list of live nodes before
 * handing it over.
 */
#include "VirtualExporters.h"

#include <XnCppWrapper.h>

#include <new>
#include <type_traits>

#include "NodeDescription.h"
#include "VirtualNodes.h"

namespace vcam {

namespace {

const char* nodeName(XnProductionNodeType type) {
    switch (type) {
    case XN_NODE_TYPE_DEPTH: return "VirtualDepth";
    case XN_NODE_TYPE_IMAGE: return "VirtualImage";
    default: return "VirtualCamera";
    }
}

template <class Node, XnProductionNodeType Type>
void describe(XnProductionNodeDescription* description) {
    common::describeNode(description, Type, nodeName(Type));
}

template <class Node, XnProductionNodeType Type>
XnStatus enumerate(xn::Context& context, XnProductionNodeDescription& description, xn::NodeInfoList& trees,
                   xn::EnumerationErrors*) {
    if (Type == XN_NODE_TYPE_DEVICE) return trees.Add(description, VirtualDevice::kSerial, nullptr);

    // One tree per device of this vendor (an existing one included); none: a tree of its own.
    xn::Query query;
    query.SetVendor(description.strVendor);
    xn::NodeInfoList devices;
    if (context.EnumerateProductionTrees(XN_NODE_TYPE_DEVICE, &query, devices, nullptr) != XN_STATUS_OK ||
        devices.Begin() == devices.End()) {
        // A failed enumeration counts as an empty list, so the stream is still offered, with no
        // needed node.
        return trees.Add(description, nullptr, nullptr);
    }
    return common::addTreePerNode(description, devices, trees);
}

template <class Node, XnProductionNodeType Type>
XnStatus create([[maybe_unused]] xn::Context& context, const XnChar* instanceName, const XnChar*, xn::NodeInfoList*,
                xn::ModuleProductionNode** instance) {
    Node* node = new (std::nothrow) Node();
    if (!node) return XN_STATUS_ALLOC_FAILED;
    // VirtualDevice does not derive from VirtualNodeBase and has no enlist(), so the call must be
    // discarded at compile time; with a plain if the template would not build for it.
    if constexpr (std::is_base_of_v<VirtualNodeBase, Node>) node->enlist(context.GetUnderlyingObject(), instanceName);
    *instance = node;
    return XN_STATUS_OK;
}

template <class Node, XnProductionNodeType Type>
constexpr common::NodeKind kind() {
    return {&describe<Node, Type>, &enumerate<Node, Type>, &create<Node, Type>};
}

}  // namespace

const common::NodeKind kVirtualDepth = kind<VirtualDepth, XN_NODE_TYPE_DEPTH>();
const common::NodeKind kVirtualImage = kind<VirtualImage, XN_NODE_TYPE_IMAGE>();
const common::NodeKind kVirtualDevice = kind<VirtualDevice, XN_NODE_TYPE_DEVICE>();

}  // namespace vcam
