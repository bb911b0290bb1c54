// A small application on the real frame loop that reports what it sees, one line per event,
// so tests can check the order of callbacks, the sizes and the exit path from outside.
//   PROBE_EXIT_IN_SETUP=1  ends the process from inside setup.
//   PROBE_HOLD=N:MS        the Nth update holds the loop for MS milliseconds (a hung frame).

#include "ofAppGlutWindow.h"
#include "ofMain.h"

#include <GL/gl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {
void report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}
}  // namespace

class ProbeApp : public ofBaseApp {
public:
    ~ProbeApp() override { report("destructor"); }

    void setup() override {
        report("setup %dx%d", ofGetWidth(), ofGetHeight());
        ofSetFrameRate(60);
        ofBackground(50, 50, 50);
        ofSetFullscreen(true);
        ofSetWindowTitle("probe " + std::to_string(getpid()));
        if (std::getenv("PROBE_EXIT_IN_SETUP")) std::exit(0);
        report("setup end");
    }

    void update() override {
        ++updates;
        if (updates <= 2) report("update %d %dx%d", updates, ofGetWidth(), ofGetHeight());
        int holdAt = 0, holdMs = 0;
        const char* hold = std::getenv("PROBE_HOLD");
        if (hold && std::sscanf(hold, "%d:%d", &holdAt, &holdMs) == 2 && updates == holdAt) {
            report("hold %d ms", holdMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        }
    }

    void draw() override {
        ++draws;
        // The first frames, and every frame whose size differs from the one before.
        if (draws > 2 && ofGetWidth() == lastWidth && ofGetHeight() == lastHeight) return;
        lastWidth = ofGetWidth();
        lastHeight = ofGetHeight();
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        report("draw %d %dx%d viewport %dx%d", draws, lastWidth, lastHeight, viewport[2], viewport[3]);
    }

    void exit() override { report("exit"); }
    void windowResized(int w, int h) override { report("resized %dx%d", w, h); }
    void keyPressed(int key) override { report("keyPressed %d", key); }
    void keyReleased(int key) override { report("keyReleased %d", key); }

private:
    int updates = 0;
    int draws = 0;
    int lastWidth = 0;
    int lastHeight = 0;
};

int main() {
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 1024, 768, OF_WINDOW);
    ofRunApp(new ProbeApp());
    return 0;
}
