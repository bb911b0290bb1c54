// Debian's stock OpenNI sample programs (openni-utils) run against our module from the private
// registry, as a user would run them: each in a fresh working folder, keys fed through a pipe,
// under a time limit so that none can hang the suite. A missing program skips its test.
#include <XnCppWrapper.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

struct ProgramRun {
    std::string output;  // stdout and stderr
    int exitCode = -1;   // 124: killed by the time limit
};

class StockSamples : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/snowscene-samples-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    // Runs /usr/bin/<program> in the working folder with `keys` (a shell snippet writing to
    // the program's input) and a limit of `seconds`.
    ProgramRun run(const std::string& program, const std::string& args, const std::string& keys, int seconds) {
        const std::string command = "cd '" + dir + "' && (" + keys + ") | timeout -k 2 " + std::to_string(seconds) +
                                    " /usr/bin/" + program + " " + args + " 2>&1";
        ProgramRun result;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return result;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
        const int status = pclose(pipe);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    static bool installed(const std::string& program) { return access(("/usr/bin/" + program).c_str(), X_OK) == 0; }

    std::vector<std::string> filesEndingWith(const std::string& suffix) const {
        std::vector<std::string> found;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                    found.push_back(dir + "/" + name);
            }
            closedir(d);
        }
        return found;
    }

    std::string dir;
};

#define REQUIRE_SAMPLE(program) \
    if (!installed(program)) GTEST_SKIP() << "/usr/bin/" program " is not installed (package openni-utils)"

// Reads the depth of the middle pixel of every frame until a key comes.
TEST_F(StockSamples, SimpleReadPrintsFramesOfTheVirtualCamera) {
    REQUIRE_SAMPLE("Sample-NiSimpleRead");
    const ProgramRun r = run("Sample-NiSimpleRead", "", "sleep 3; echo", 30);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::regex line(R"(Frame (\d+) Middle point is: (\d+)\.)");
    int frames = 0, lastFrame = 0;
    for (std::sregex_iterator it(r.output.begin(), r.output.end(), line), end; it != end; ++it) {
        const int frame = std::stoi((*it)[1]);
        const int depth = std::stoi((*it)[2]);
        EXPECT_GT(frame, lastFrame);
        EXPECT_LE(depth, 8000);
        lastFrame = frame;
        ++frames;
    }
    EXPECT_GE(frames, 10) << r.output;
}

// With its defaults (320x240 depth and colour) the background recorder keeps the last seconds
// and writes them on "d"; Escape ends it. The recording plays back in OpenNI at that size.
TEST_F(StockSamples, BackRecorderWithItsDefaultsWritesAPlayableRecording) {
    REQUIRE_SAMPLE("Sample-NiBackRecorder");
    const ProgramRun r = run("Sample-NiBackRecorder", "time 2 depth image", "sleep 4; printf d; sleep 3; printf '\\033'", 40);  // d: dump, Escape: end
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("failed"), std::string::npos) << r.output;
    const std::vector<std::string> recordings = filesEndingWith(".oni");
    ASSERT_EQ(recordings.size(), 1u) << r.output;

    xn::Context context;
    ASSERT_EQ(context.Init(), XN_STATUS_OK);
    xn::Player player;
    ASSERT_EQ(context.OpenFileRecording(recordings[0].c_str(), player), XN_STATUS_OK);
    ASSERT_EQ(player.SetRepeat(false), XN_STATUS_OK);
    xn::DepthGenerator depth;
    xn::ImageGenerator image;
    ASSERT_EQ(context.FindExistingNode(XN_NODE_TYPE_DEPTH, depth), XN_STATUS_OK);
    ASSERT_EQ(context.FindExistingNode(XN_NODE_TYPE_IMAGE, image), XN_STATUS_OK);
    XnUInt32 frames = 0;
    ASSERT_EQ(player.GetNumFrames(depth.GetName(), frames), XN_STATUS_OK);
    EXPECT_GE(frames, 10u);
    ASSERT_EQ(context.WaitOneUpdateAll(depth), XN_STATUS_OK);
    xn::DepthMetaData d;
    depth.GetMetaData(d);
    EXPECT_EQ(d.XRes(), 320u);
    EXPECT_EQ(d.YRes(), 240u);
    int readings = 0;
    for (XnUInt32 i = 0; i < d.XRes() * d.YRes(); ++i) readings += d[i] != 0;
    EXPECT_GT(readings, 320 * 240 / 2);
    xn::ImageMetaData m;
    image.GetMetaData(m);
    EXPECT_EQ(m.XRes(), 320u);
    player.Release();
    depth.Release();
    image.Release();
    context.Release();
}

// The user samples need skeletons, which the User node does not offer: they must say so and end,
// not hang or crash.
TEST_F(StockSamples, UserSamplesSayTheSkeletonIsNotSupported) {
    for (const char* program : {"Sample-NiUserTracker", "Sample-NiSimpleSkeleton", "Sample-NiUserSelection"}) {
        SCOPED_TRACE(program);
        if (!installed(program)) continue;
        const ProgramRun r = run(program, "", "sleep 1", 20);
        EXPECT_NE(r.exitCode, 124) << "still running after 20 s";
        EXPECT_NE(r.output.find("doesn't support skeleton"), std::string::npos) << r.output;
    }
}

}  // namespace
