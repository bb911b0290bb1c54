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

// People in the cameras' label maps now, camera by camera (one standing where two cameras'
// views meet counts twice).
inline int peopleInView(testApp& app) {
    int people = 0;
    for (size_t camera = 0; camera < app.cameraCount(); ++camera) {
        const unsigned char* users = app.cameraAt(camera).userPixels;
        if (!users) continue;
        std::set<unsigned char> labels;
        for (int i = 0; i < ofxDepthCamera::kPixels; ++i)
            if (users[i]) labels.insert(users[i]);
        people += static_cast<int>(labels.size());
    }
    return people;
}

}  // namespace bench
