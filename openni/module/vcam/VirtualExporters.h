// How OpenNI finds the virtual camera's nodes: always, since it needs no hardware. The Device
// tree carries the serial number as creation info; Depth and Image trees need the Device node of
// this vendor when there is one (as a real camera's streams do), so a program that starts from
// the device list finds its streams.
#pragma once

#include <XnModuleCppInterface.h>

#include "NodeExporter.h"

namespace vcam {

// The virtual camera's kinds of node, one per node class.
extern const common::NodeKind kVirtualDepth, kVirtualImage, kVirtualDevice;

using VirtualDepthExporter = common::NodeExporter<kVirtualDepth>;
using VirtualImageExporter = common::NodeExporter<kVirtualImage>;
using VirtualDeviceExporter = common::NodeExporter<kVirtualDevice>;

}  // namespace vcam
