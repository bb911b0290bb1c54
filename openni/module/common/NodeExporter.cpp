/*
 * Offers one production tree per candidate node; an empty node list adds none and still succeeds.
 */
#include "NodeExporter.h"

namespace common {

XnStatus addTreePerNode(XnProductionNodeDescription& description, xn::NodeInfoList& nodes, xn::NodeInfoList& trees) {
    for (xn::NodeInfoList::Iterator it = nodes.Begin(); it != nodes.End(); ++it) {
        xn::NodeInfoList needed;
        XnStatus status = needed.AddNodeFromAnotherList(it);
        if (status == XN_STATUS_OK) status = trees.Add(description, nullptr, &needed);
        // The first failure ends the loop; trees already added stay in the list.
        if (status != XN_STATUS_OK) return status;
    }
    return XN_STATUS_OK;
}

}  // namespace common
