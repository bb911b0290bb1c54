// Several virtual cameras as the wall: the choices numbered, and each wrapper's virtual camera
// told its view when the connection makes its nodes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CameraChoice.h"
#include "CameraTestSupport.h"

namespace {

using namespace camtest;

std::vector<CameraChoice> choicesOf(const std::vector<std::string>& words) {
    std::vector<CameraChoice> choices;
    for (const std::string& word : words) {
        CameraChoice choice;
        std::string error;
        EXPECT_TRUE(CameraChoice::parse(word, choice, error)) << error;
        choices.push_back(choice);
    }
    return choices;
}

// Only `virtual` entries are numbered, and only when there are two or more; each keeps its
// place among the virtual ones.
TEST(WallChoices, VirtualEntriesAreNumberedWhenThereAreSeveral) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::pair<int, int>> views;  // wallView, wallViews per entry
    };
    const Case cases[] = {
        {{"virtual", "virtual"}, {{0, 2}, {1, 2}}},
        {{"auto", "virtual", "real", "virtual", "virtual"}, {{0, 1}, {0, 3}, {0, 1}, {1, 3}, {2, 3}}},
        {{"virtual"}, {{0, 1}}},
        {{"virtual", "auto", "room.oni"}, {{0, 1}, {0, 1}, {0, 1}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<CameraChoice> choices = choicesOf(c.words);
        numberVirtualWallViews(choices);
        ASSERT_EQ(choices.size(), c.views.size());
        for (size_t i = 0; i < choices.size(); ++i) {
            EXPECT_EQ(choices[i].wallView, c.views[i].first) << c.words.size() << " entries, entry " << i;
            EXPECT_EQ(choices[i].wallViews, c.views[i].second) << c.words.size() << " entries, entry " << i;
        }
    }
}

XnUInt64 property(xn::ProductionNode& node, const char* name) {
    XnUInt64 value = 99;
    EXPECT_EQ(node.GetIntProperty(name, value), XN_STATUS_OK) << name;
    return value;
}

// Two wrappers from `virtual,virtual`: each one's depth and colour show its own view of the
// wall; a single virtual camera stays the single camera's room.
TEST(WallChoices, EachWrappersVirtualCameraShowsItsView) {
    ScratchDir dir;
    dir.writeConfig(readFile(PROJECT_DATA_DIR "/SamplesConfig.xml"));
    std::vector<CameraChoice> choices = choicesOf({"virtual", "virtual"});
    numberVirtualWallViews(choices);
    std::vector<std::unique_ptr<TestCamera>> cameras;
    for (const CameraChoice& choice : choices) {
        cameras.push_back(std::make_unique<TestCamera>());
        cameras.back()->setCameraChoice(choice);
        cameras.back()->setup();
    }
    auto single = std::make_unique<TestCamera>();
    single->setCameraChoice(choicesOf({"virtual"}).front());
    single->setup();
    for (auto& camera : cameras) waitUntil([&] { return camera->frameReady.load(); });
    waitUntil([&] { return single->frameReady.load(); });

    for (int i = 0; i < 2; ++i) {
        TestCamera& camera = *cameras[static_cast<size_t>(i)];
        ASSERT_TRUE(camera.imageGenerator.IsValid());
        for (xn::ProductionNode* node : {static_cast<xn::ProductionNode*>(&camera.depthGenerator),
                                         static_cast<xn::ProductionNode*>(&camera.imageGenerator)}) {
            EXPECT_EQ(property(*node, "WallViews"), 2u) << i;
            EXPECT_EQ(property(*node, "WallView"), static_cast<XnUInt64>(i)) << i;
        }
    }
    EXPECT_EQ(property(single->depthGenerator, "WallViews"), 1u);
    EXPECT_EQ(property(single->depthGenerator, "WallView"), 0u);
    single.reset();
    cameras.clear();
}

}  // namespace
