// What every node of this module tells OpenNI about itself: vendor, name and version.
#pragma once

#include <XnTypes.h>

namespace nimodule {

// The vendor every node of this module reports (see NodeDescription.cpp for why this name).
extern const char* const kVendorName;

// Fills `description` for a node of this module of the given type and name, version 1.0.0.0.
void describeNode(XnProductionNodeDescription* description, XnProductionNodeType type, const char* name);

}  // namespace nimodule
