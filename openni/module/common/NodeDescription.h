// What every node of this module tells OpenNI about itself: vendor, name and version, and the
// text it answers identification queries with.
#pragma once

#include <XnTypes.h>

namespace common {

// The vendor of the virtual camera's and the user node's nodes (see NodeDescription.cpp for why
// this name); the bridge's nodes report their own.
extern const char* const kVendorName;

// Fills `description` for a node of this module of the given type and name, version 1.0.0.0.
void describeNode(XnProductionNodeDescription* description, XnProductionNodeType type, const char* name,
                  const char* vendor = kVendorName);

// Answers a text query (device name, serial number, ...) as OpenNI expects: `size` holds the
// buffer's size on the way in and the text's length on the way out; a buffer too small gets
// nothing, with the size it needs.
XnStatus copyText(const char* text, XnChar* buffer, XnUInt32& size);

}  // namespace common
