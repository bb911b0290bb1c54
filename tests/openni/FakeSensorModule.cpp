// A stand-in for a real camera's sensor module: the same nodes under the vendor name such
// modules report, to check which one OpenNI picks when both are installed.
#include <XnModuleCppRegistratration.h>

#include <cstring>

#include "VirtualCameraNodes.h"

namespace {

template <class Exporter>
class AsSensor : public Exporter {
public:
    void GetDescription(XnProductionNodeDescription* description) override {
        Exporter::GetDescription(description);
        std::strcpy(description->strVendor, "PrimeSense");
        std::strcpy(description->strName, "SensorV2");
    }
};

}  // namespace

using SensorDepthExporter = AsSensor<vcam::VirtualDepthExporter>;
using SensorImageExporter = AsSensor<vcam::VirtualImageExporter>;

XN_EXPORT_MODULE(xn::Module)
XN_EXPORT_DEPTH(SensorDepthExporter)
XN_EXPORT_IMAGE(SensorImageExporter)
