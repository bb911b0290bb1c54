// The module's entry points: every node this library gives OpenNI is listed here, and only here
// (OpenNI's registration header defines the exported symbols, so one source file includes it).
// The export macros paste the class name into identifiers: give each exporter a plain name.
#include <XnModuleCppRegistratration.h>

#include "BridgeExporters.h"
#include "UserNode.h"
#include "VirtualExporters.h"

using VirtualDepthExporter = vcam::VirtualDepthExporter;
using VirtualImageExporter = vcam::VirtualImageExporter;
using VirtualDeviceExporter = vcam::VirtualDeviceExporter;
using TrackedUserExporter = usernode::TrackedUserExporter;
using BridgeDeviceExporter = bridge::BridgeDeviceExporter;
using BridgeDepthExporter = bridge::BridgeDepthExporter;
using BridgeImageExporter = bridge::BridgeImageExporter;

XN_EXPORT_MODULE(xn::Module)
XN_EXPORT_DEVICE(VirtualDeviceExporter)
XN_EXPORT_DEPTH(VirtualDepthExporter)
XN_EXPORT_IMAGE(VirtualImageExporter)
XN_EXPORT_USER(TrackedUserExporter)
XN_EXPORT_DEVICE(BridgeDeviceExporter)
XN_EXPORT_DEPTH(BridgeDepthExporter)
XN_EXPORT_IMAGE(BridgeImageExporter)
