#include "NodeDescription.h"

#include <XnStatusCodes.h>

#include <cstring>

namespace common {

// OpenNI offers the candidates for a node sorted by vendor name (ascending), then node name, then
// version, and a configuration file's <Node type="Depth"> takes the first that can be created.
// "Snowscene" sorts after "PrimeSense" (the vendor real cameras' sensor modules report), so with
// such a module installed the real camera is chosen; without one, ours are the only candidates.
// The camera-choice test checks this ordering against OpenNI itself.
const char* const kVendorName = "Snowscene";

void describeNode(XnProductionNodeDescription* description, XnProductionNodeType type, const char* name,
                  const char* vendor) {
    description->Type = type;
    std::strncpy(description->strVendor, vendor, XN_MAX_NAME_LENGTH - 1);
    description->strVendor[XN_MAX_NAME_LENGTH - 1] = '\0';
    std::strncpy(description->strName, name, XN_MAX_NAME_LENGTH - 1);
    description->strName[XN_MAX_NAME_LENGTH - 1] = '\0';
    description->Version = {1, 0, 0, 0};
}

XnStatus copyText(const char* text, XnChar* buffer, XnUInt32& size) {
    const XnUInt32 needed = static_cast<XnUInt32>(std::strlen(text)) + 1;
    if (!buffer || size < needed) {
        size = needed;
        return XN_STATUS_OUTPUT_BUFFER_OVERFLOW;
    }
    std::memcpy(buffer, text, needed);
    size = needed - 1;
    return XN_STATUS_OK;
}

}  // namespace common
