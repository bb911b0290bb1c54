// The silhouettes alone, filled in the stencil buffer against GLU's tessellation, frame by
// frame in turn in one process: the outlines of four people of the virtual room (the
// contour finder's, as the players keep them), drawn the way SilhouettePlayer draws them in
// the scene's camera-to-window scale, over a cleared window, finished by the GL. Medians of
// each and their ratio; the CPU time of the main thread shows the tessellation's share.
//
//   xvfb-run -a -s '-screen 0 1920x1080x24' build/bin/bench_silhouettes [FRAMES]

#include "Figures.h"
#include "SilhouettePlayer.h"
#include "VirtualRoom.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofGraphicsSetup.h"
#include "ofMain.h"
#include "ofxCvContourFinder.h"
#include "ofxCvGrayscaleImage.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::millisSince;
using bench::threadCpuMillis;

// The players of a frame with four people in view.
std::vector<std::unique_ptr<SilhouettePlayer>> playersOfTheRoom() {
    scene::VirtualRoom room;
    std::vector<uint8_t> truth(scene::kWidth * scene::kHeight);
    const int frame = 40 * scene::kFps;  // 40 s into the loop: four people stand in view
    room.render(frame, nullptr, nullptr, truth.data());
    std::vector<std::unique_ptr<SilhouettePlayer>> players;
    for (int id = 1; id < 16; ++id) {
        std::vector<unsigned char> mask(truth.size());
        bool any = false;
        for (size_t i = 0; i < truth.size(); ++i) any |= (mask[i] = truth[i] == id ? 255 : 0) != 0;
        if (!any) continue;
        ofxCvGrayscaleImage image;
        image.setFromPixels(mask.data(), scene::kWidth, scene::kHeight);
        ofxCvContourFinder finder;
        if (finder.findContours(image, 0, scene::kWidth * scene::kHeight, 1, false, true) == 0) continue;
        players.push_back(std::make_unique<SilhouettePlayer>());
        players.back()->blob = finder.blobs[0];
    }
    return players;
}

struct Timing {
    std::vector<double> wall, cpu;
};

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    constexpr size_t kNeeded = 30;  // frames per method and size; fewer give no figure
    bench::SampleCheck check;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_silhouettes needs a display: xvfb-run -a -s '-screen 0 1920x1080x24' %s\n",
                     argv[0]);
        return 1;
    }
    auto* window = new ofAppGlutWindow();
    ofSetupOpenGL(window, 1024, 768, OF_WINDOW);
    std::vector<std::unique_ptr<SilhouettePlayer>> players = playersOfTheRoom();
    size_t points = 0;
    for (const auto& p : players) points += p->blob.pts.size();
    std::printf("%zu people, %zu outline points\n", players.size(), points);

    ofBackground(50, 50, 50);
    ofEnableAlphaBlending();
    ofBaseApp blank;
    window->attachApp(&blank);
    for (bool fullscreen : {false, true}) {
        window->setFullscreen(fullscreen);
        for (int i = 0; i < 10; ++i) window->stepFrame();  // the window system answers a few frames later
        const int w = ofGetWidth(), h = ofGetHeight();
        Timing timing[2];  // 0: stencil, 1: tessellated
        for (int i = 0; i < 2 * frames; ++i) {
            int method = i % 2;
            ofSetStencilFill(method == 0);
            ofClearFrame(w, h);
            ofSetupScreen(w, h);  // stepped by hand: no swap, the drawing alone
            glFinish();
            auto start = Clock::now();
            double cpuStart = threadCpuMillis();
            glPushMatrix();
            glScalef(w / 640.0f, h / 480.0f, 1);
            for (auto& p : players) p->draw(0, 0, 0, 0);
            glPopMatrix();
            glFinish();
            timing[method].cpu.push_back(threadCpuMillis() - cpuStart);
            timing[method].wall.push_back(millisSince(start));
        }
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        if (!check.enough(size + " stencil", timing[0].wall.size(), kNeeded) ||
            !check.enough(size + " tessellated", timing[1].wall.size(), kNeeded)) {
            continue;
        }
        double stencil = median(timing[0].wall), tessellated = median(timing[1].wall);
        std::printf("%dx%d  stencil %6.2f ms (main thread CPU %5.2f)   tessellated %6.2f ms (CPU %5.2f)   ratio %.2f\n",
                    w, h, stencil, median(timing[0].cpu), tessellated, median(timing[1].cpu),
                    tessellated > 0 ? stencil / tessellated : 0.0);
    }
    std::printf("load average %s\n", bench::loadAverage().c_str());
    std::fflush(stdout);
    _exit(check.status());
}
