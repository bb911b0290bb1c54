// Debian's stock OpenNI sample programs (openni-utils) run against our module from the private
// registry, as a user would run them: each in a fresh working folder, keys fed through a pipe,
// under a time limit so that none can hang the suite. A missing program skips its test.
#include "TempFolder.h"

#include <XnCppWrapper.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ProgramRun {
    std::string output;  // stdout and stderr
    int exitCode = -1;   // 124: killed by the time limit
};

class StockSamples : public ::testing::Test {
protected:
    // Runs /usr/bin/<program> in the working folder with `keys` (a shell snippet writing to
    // the program's input) and a limit of `seconds`.
    ProgramRun run(const std::string& program, const std::string& args, const std::string& keys, int seconds) {
        return shell("cd '" + dir + "' && (" + keys + ") | timeout -k 2 " + std::to_string(seconds) + " /usr/bin/" +
                     program + " " + args + " 2>&1");
    }

    static ProgramRun shell(const std::string& command) {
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

    TempFolder folder{"snowscene-samples"};
    const std::string dir = folder.path();
};

#define REQUIRE_SAMPLE(program) \
    if (!installed(program)) GTEST_SKIP() << "/usr/bin/" program " is not installed (package openni-utils)"

// Read the depth of the middle pixel of every frame until a key comes: from the stock
// configuration file (C++ and C) or with nodes made in code.
TEST_F(StockSamples, ReadersPrintFramesOfTheVirtualCamera) {
    for (const char* program : {"Sample-NiSimpleRead", "Sample-NiCRead", "Sample-NiSimpleCreate"}) {
        SCOPED_TRACE(program);
        if (!installed(program)) {
            std::printf("skipped: /usr/bin/%s is not installed (package openni-utils)\n", program);
            continue;
        }
        const ProgramRun r = run(program, "", "sleep 3; echo", 30);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const std::regex line(R"(Frame (\d+) Middle point is: (\d+))");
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

// Pixels of an X window dump (xwd, 4 bytes per pixel) that are not black; -1 when unreadable.
long litPixels(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto field = [&data](size_t i) {
        const unsigned char* p = &data[4 * i];
        return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    };
    if (data.size() < 100) return -1;
    const uint32_t headerSize = field(0), width = field(4), height = field(5), bytesPerLine = field(12),
                   colours = field(19);
    const size_t pixelsAt = headerSize + 12ull * colours;
    if (width == 0 || bytesPerLine / width != 4 || data.size() < pixelsAt + static_cast<size_t>(bytesPerLine) * height) return -1;
    long lit = 0;
    for (size_t i = pixelsAt; i + 3 < pixelsAt + static_cast<size_t>(bytesPerLine) * height; i += 4) {
        lit += (data[i] | data[i + 1] | data[i + 2]) > 16;
    }
    return lit;
}

// The viewers open their window, show the camera's pictures and end on Escape.
TEST_F(StockSamples, ViewersShowTheVirtualCameraAndEndOnEscape) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display: run the tests under xvfb-run";
    struct Viewer {
        const char* program;
        const char* title;
        int exitCode;  // on Escape
    };
    for (const Viewer& v : {Viewer{"NiViewer", "OpenNI Viewer", 0}, Viewer{"Sample-NiSimpleViewer", "OpenNI Simple Viewer", 1}}) {
        SCOPED_TRACE(v.program);
        if (!installed(v.program)) {
            std::printf("skipped: /usr/bin/%s is not installed (package openni-utils)\n", v.program);
            continue;
        }
        const std::string rcFile = dir + "/" + v.program + ".rc", logFile = dir + "/" + v.program + ".log";
        ASSERT_EQ(std::system(("cd '" + dir + "' && (timeout -k 2 60 /usr/bin/" + v.program + " > '" + logFile +
                               "' 2>&1; echo $? > '" + rcFile + "') &")
                                  .c_str()),
                  0);
        const ProgramRun window = shell(std::string("timeout 30 xdotool search --sync --name '^") + v.title + "$'");
        const std::string id = window.output.substr(0, window.output.find('\n'));
        EXPECT_FALSE(id.empty()) << "no window named " << v.title;
        long lit = 0;
        for (int attempt = 0; attempt < 20 && lit < 10000; ++attempt) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            ASSERT_EQ(std::system(("xwd -root -silent > '" + dir + "/screen.xwd'").c_str()), 0);
            lit = litPixels(dir + "/screen.xwd");
        }
        EXPECT_GE(lit, 10000) << "the window stays black";
        std::system(("xdotool key --window '" + id + "' Escape").c_str());
        std::string rc;
        for (int waited = 0; waited < 70 && rc.empty(); ++waited) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            std::ifstream(rcFile) >> rc;
        }
        std::ifstream log(logFile);
        const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_EQ(rc, std::to_string(v.exitCode)) << "124: still running at the limit; 139: crashed\n" << said;
    }
}

// A stock viewer started as `command` with the `environment` (assignments) in the working
// folder, in the background: whether its window showed pictures (a screenshot of the screen, not
// black), and how it ended on Escape.
struct ViewerRun {
    long lit = 0;
    std::string exitCode, log;
};
ViewerRun runViewer(const std::string& dir, const std::string& environment, const std::string& command,
                    const char* title) {
    ViewerRun result;
    const std::string rcFile = dir + "/viewer.rc", logFile = dir + "/viewer.log";
    std::remove(rcFile.c_str());
    if (std::system(("cd '" + dir + "' && (" + environment + " timeout -k 2 60 " + command + " > '" + logFile + "' 2>&1; echo $? > '" +
                     rcFile + "') &")
                        .c_str()) != 0) {
        return result;
    }
    FILE* search = popen((std::string("timeout 30 xdotool search --sync --name '^") + title + "$'").c_str(), "r");
    char line[64] = "";
    if (search) {
        if (!std::fgets(line, sizeof line, search)) line[0] = '\0';
        pclose(search);
    }
    const std::string id = std::string(line).substr(0, std::string(line).find('\n'));
    for (int attempt = 0; attempt < 20 && result.lit < 10000; ++attempt) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (std::system(("xwd -root -silent > '" + dir + "/screen.xwd'").c_str()) != 0) break;
        result.lit = litPixels(dir + "/screen.xwd");
    }
    if (!id.empty()) std::system(("xdotool key --window '" + id + "' Escape").c_str());
    for (int waited = 0; waited < 70 && result.exitCode.empty(); ++waited) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::ifstream(rcFile) >> result.exitCode;
    }
    std::ifstream log(logFile);
    result.log.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    return result;
}

// An OpenNI 2 camera through the bridge, to OpenNI 1's stock programs: our room's OpenNI 2
// driver (a 512x424 camera in 100 um units) in a private copy of libOpenNI2's layout. The stock
// configuration's first Depth node is the bridge's (its vendor sorts first); NiViewer2, OpenNI
// 2's own viewer, shows the room's device directly.
TEST_F(StockSamples, ProgramsSeeABridgedOpenNI2Camera) {
    const std::string camera = "LD_LIBRARY_PATH='" OPENNI2_ROOM_LAYOUT "' SNOWSCENE_ONI2_DEPTH=512x424/100um ";
    if (installed("Sample-NiSimpleRead")) {
        const ProgramRun bridged = shell("cd '" + dir + "' && (sleep 3; echo) | " + camera +
                                         "timeout -k 2 30 /usr/bin/Sample-NiSimpleRead 2>&1");
        ASSERT_EQ(bridged.exitCode, 0) << bridged.output;
        const std::regex line(R"(Frame (\d+) Middle point is: (\d+))");
        int frames = 0, readings = 0;
        for (std::sregex_iterator it(bridged.output.begin(), bridged.output.end(), line), end; it != end; ++it) {
            const int depth = std::stoi((*it)[2]);
            EXPECT_LE(depth, 8000) << "millimetres, not tenths";
            readings += depth > 0;
            ++frames;
        }
        EXPECT_GE(frames, 10) << bridged.output;
        EXPECT_GT(readings, 0) << bridged.output;
    } else {
        std::printf("skipped: /usr/bin/Sample-NiSimpleRead is not installed (package openni-utils)\n");
    }
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "the viewers need an X display: run the tests under xvfb-run";
    struct Viewer {
        const char* program;
        std::string command;
    };
    for (const Viewer& v : {Viewer{"NiViewer", "/usr/bin/NiViewer"},
                            Viewer{"NiViewer2", "/usr/bin/NiViewer2 snowscene://virtual-room"}}) {
        SCOPED_TRACE(v.program);
        if (!installed(v.program)) {
            std::printf("skipped: /usr/bin/%s is not installed (packages openni-utils, openni2-utils)\n", v.program);
            continue;
        }
        const ViewerRun run = runViewer(dir, camera, v.command, "OpenNI Viewer");
        EXPECT_GE(run.lit, 10000) << "the window stays black\n" << run.log;
        EXPECT_NE(run.exitCode, "124") << "still running at the limit\n" << run.log;
        EXPECT_NE(run.exitCode, "139") << "crashed\n" << run.log;
    }
}

}  // namespace
