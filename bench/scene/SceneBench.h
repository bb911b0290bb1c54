#pragma once
// What the benchmarks of the real scene share: the virtual camera's module registry and a
// count of the people the camera sees.

#include "testApp.h"

#include <cstdlib>
#include <set>
#include <string>

namespace bench {

// A private module registry holding the module built with the benchmark, unless the caller
// chose one.
inline bool ensureModuleRegistry() {
    if (std::getenv("OPEN_NI_INSTALL_PATH")) return true;
    char pattern[] = "/tmp/bench-scene-ni-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    std::string command = std::string(SNOWSCENE_MAKE_REGISTRY) + " " + pattern + " " + SNOWSCENE_MODULE;
    if (std::system(command.c_str()) != 0) return false;
    setenv("OPEN_NI_INSTALL_PATH", pattern, 1);
    return true;
}

// People in the camera's label map now.
inline int peopleInView(const testApp& app) {
    if (!app.camera.userPixels) return 0;
    std::set<unsigned char> labels;
    for (int i = 0; i < ofxDepthCamera::kPixels; ++i)
        if (app.camera.userPixels[i]) labels.insert(app.camera.userPixels[i]);
    return static_cast<int>(labels.size());
}

}  // namespace bench
