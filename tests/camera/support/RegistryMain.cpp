// gtest main for camera tests: one private OpenNI registry per process, listing OpenNI's own
// mock, codec and recorder modules and the modules named in SNOWSCENE_TEST_MODULES.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "CameraTestSupport.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    char pattern[] = "/tmp/snowscene-registry-XXXXXX";
    const std::string root = mkdtemp(pattern);
    std::vector<std::string> modules;
    if (const char* list = std::getenv("SNOWSCENE_TEST_MODULES")) {
        std::istringstream in(list);
        for (std::string module; std::getline(in, module, ';');)
            if (!module.empty()) modules.push_back(module);
    }
    camtest::usePrivateRegistry(root, modules);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}
