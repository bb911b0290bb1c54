// How OpenNI 1 finds the bridge's nodes: a Device tree per OpenNI 2 device libOpenNI2 lists
// (its URI as creation info), and Depth and Image trees that need one of those Device trees, as
// a real camera's streams do. Every bridged node has the vendor kVendor.
#pragma once

#include <XnModuleCppInterface.h>

#include "NodeExporter.h"

namespace bridge {

// Sorts before the sensor modules' "PrimeSense" and our "Snowscene", so a configuration file's
// <Node type="Depth"> (stock samples, viewers) takes an OpenNI 2 camera when there is one.
extern const char* const kVendor;

// The bridge's kinds of node, one per node type.
extern const common::NodeKind kBridgeDevice, kBridgeDepth, kBridgeImage;

using BridgeDeviceExporter = common::NodeExporter<kBridgeDevice>;
using BridgeDepthExporter = common::NodeExporter<kBridgeDepth>;
using BridgeImageExporter = common::NodeExporter<kBridgeImage>;

}  // namespace bridge
