// With a real camera's sensor module registered beside ours, the same configuration file opens
// the real camera: OpenNI must rank the sensor module's nodes before the virtual camera's.
#include <XnOpenNI.h>
#include <gtest/gtest.h>

#include <string>

namespace {

std::string vendorOf(XnNodeHandle node) { return xnNodeInfoGetDescription(xnGetNodeInfo(node))->strVendor; }

TEST(CameraChoice, SensorModuleWinsOverTheVirtualCamera) {
    XnContext* context = nullptr;
    ASSERT_EQ(xnInitFromXmlFile(TEST_DATA_DIR "/CameraOnly.xml", &context, nullptr), XN_STATUS_OK);
    for (XnProductionNodeType type : {XN_NODE_TYPE_DEPTH, XN_NODE_TYPE_IMAGE}) {
        XnNodeHandle node = nullptr;
        ASSERT_EQ(xnFindExistingNodeByType(context, type, &node), XN_STATUS_OK);
        EXPECT_EQ(vendorOf(node), "PrimeSense") << "node type " << type;
    }
    xnShutdown(context);
}

TEST(CameraChoice, BothCamerasAreOffered) {
    XnContext* context = nullptr;
    ASSERT_EQ(xnInit(&context), XN_STATUS_OK);
    XnNodeInfoList* trees = nullptr;
    ASSERT_EQ(xnEnumerateProductionTrees(context, XN_NODE_TYPE_DEPTH, nullptr, &trees, nullptr), XN_STATUS_OK);
    std::vector<std::string> vendors;
    for (XnNodeInfoListIterator it = xnNodeInfoListGetFirst(trees); xnNodeInfoListIteratorIsValid(it);
         it = xnNodeInfoListGetNext(it)) {
        vendors.push_back(xnNodeInfoGetDescription(xnNodeInfoListGetCurrent(it))->strVendor);
    }
    xnNodeInfoListFree(trees);
    xnShutdown(context);
    EXPECT_EQ(vendors, (std::vector<std::string>{"PrimeSense", "Snowscene"}));
}

}  // namespace
