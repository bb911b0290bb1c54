#include "NodeDescription.h"

#include <cstring>

namespace nimodule {

// OpenNI offers the candidates for a node sorted by vendor name (ascending), then node name, then
// version, and a configuration file's <Node type="Depth"> takes the first that can be created.
// "Snowscene" sorts after "PrimeSense" (the vendor real cameras' sensor modules report), so with
// such a module installed the real camera is chosen; without one, ours are the only candidates.
// The camera-choice test checks this ordering against OpenNI itself.
const char* const kVendorName = "Snowscene";

void describeNode(XnProductionNodeDescription* description, XnProductionNodeType type, const char* name) {
    description->Type = type;
    std::strncpy(description->strVendor, kVendorName, XN_MAX_NAME_LENGTH - 1);
    description->strVendor[XN_MAX_NAME_LENGTH - 1] = '\0';
    std::strncpy(description->strName, name, XN_MAX_NAME_LENGTH - 1);
    description->strName[XN_MAX_NAME_LENGTH - 1] = '\0';
    description->Version = {1, 0, 0, 0};
}

}  // namespace nimodule
