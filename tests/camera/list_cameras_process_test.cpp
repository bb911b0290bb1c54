// `snowscene --list-cameras` run as an operator runs it, with the room's OpenNI 2 driver listing
// two devices (in its own order or the reverse) beside the stand-in OpenNI 1 camera: the same
// lines in the same order either way, and a line of its own when nothing is attached. No
// display is needed: the listing ends the program before any window.
//
// Run with SNOWSCENE_TEST_PRINT_ONI2_ORDER set, this program prints the devices in the order
// libOpenNI2 lists them and ends: the test runs itself so to see that the driver's order really
// was reversed.
#include <OpenNI.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "TempFolder.h"

namespace {

struct ProcessRun {
    std::string out;
    int status = -1;
};

// `command` through the shell with `environment` before it; its standard output and status.
ProcessRun run(const std::string& environment, const std::string& command) {
    ProcessRun result;
    FILE* pipe = popen((environment + " " + command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string selfPath() {
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
}

TEST(ListCameras, SameLinesInTheSameOrderWhateverOrderTheDriverLists) {
    TempFolder folder{"snowscene-list-cameras"};
    folder.write("standin", "\n");
    folder.write("unplugged", "absent\n");
    const std::string standin = folder.path("standin"), unplugged = folder.path("unplugged");
    const std::string attached =
        "snowscene://virtual-room  Snowscene/Virtual room  serial SNOWSCENE-ROOM-2\n"
        "snowscene://virtual-room-2  Snowscene/Virtual room 2  serial SNOWSCENE-ROOM-2-2\n"
        "1d27/0600@1/7  PrimeSense/SensorV2\n";
    struct Case {
        const char* order;
        std::string standin;  // the stand-in's control file
        std::string openni2;  // the room driver's
        std::string driverOrder;
        std::string lines;
    };
    const Case cases[] = {
        {"", standin, standin, "snowscene://virtual-room\nsnowscene://virtual-room-2\n", attached},
        {"reverse", standin, standin, "snowscene://virtual-room-2\nsnowscene://virtual-room\n", attached},
        {"", unplugged, unplugged, "", "No camera attached (the virtual camera, --camera virtual, is always there)\n"},
    };
    for (const Case& c : cases) {
        const std::string environment = "SNOWSCENE_ROOM_DEVICES=2 SNOWSCENE_ROOM_ORDER='" + std::string(c.order) +
                                        "' SNOWSCENE_STANDIN_CONTROL='" + c.standin + "' SNOWSCENE_ONI2_CONTROL='" +
                                        c.openni2 + "'";
        const ProcessRun driver = run(environment + " SNOWSCENE_TEST_PRINT_ONI2_ORDER=1", "'" + selfPath() + "'");
        EXPECT_EQ(driver.out, c.driverOrder) << environment;
        const ProcessRun listing = run(environment, SNOWSCENE_PATH " --list-cameras");
        EXPECT_EQ(listing.status, 0) << environment;
        EXPECT_EQ(listing.out, c.lines) << environment;
    }
}

// libOpenNI2's own list, one URI a line.
int printOpenNI2Order() {
    if (openni::OpenNI::initialize() != openni::STATUS_OK) return 1;
    openni::Array<openni::DeviceInfo> devices;
    openni::OpenNI::enumerateDevices(&devices);
    for (int i = 0; i < devices.getSize(); ++i) std::printf("%s\n", devices[i].getUri());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("SNOWSCENE_TEST_PRINT_ONI2_ORDER")) return printOpenNI2Order();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
