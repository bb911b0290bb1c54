#include "AttachedCameras.h"
#include "DataLocation.h"
#include "ReloadSignal.h"
#include "Settings.h"
#include "ofAppGlutWindow.h"
#include "ofMain.h"
#include "testApp.h"

#include <cstdio>
#include <iostream>

namespace {

// --list-cameras: one line a camera, in the order `--camera all` opens them.
void printAttachedCameras(std::ostream& out) {
    const std::vector<ofxdepthcamera::AttachedCamera> cameras = ofxdepthcamera::listCameras();
    if (cameras.empty()) out << "No camera attached (the virtual camera, --camera virtual, is always there)\n";
    for (const ofxdepthcamera::AttachedCamera& camera : cameras) out << ofxdepthcamera::describeCamera(camera) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Unattended, the console is a log (often the journal, through a pipe): every line goes
    // out when it is written, not when a buffer fills.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // From the start: SIGHUP's default would end the program.
    site::watchForReloadSignal();

    // Everything is checked before a window opens: bad input ends here, with status 2.
    Settings settings;
    if (std::optional<int> status = parseSettings(argc, argv, settings, std::cout, std::cerr)) return *status;
    if (settings.listCameras) {
        printAttachedCameras(std::cout);
        return 0;
    }
    settings.dataFolder = resolveDataFolder(settings.dataFolder);
    ofSetDataPathRoot(settings.dataFolder);

    ofAppGlutWindow window;
    ofSetupOpenGL(&window, settings.width, settings.height, OF_WINDOW);
    ofRunApp(new testApp(settings, std::vector<std::string>(argv + 1, argv + argc)));
    return 0;
}
