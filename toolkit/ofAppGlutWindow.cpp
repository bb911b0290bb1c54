#include "ofAppGlutWindow.h"

#include "ofBaseApp.h"
#include "ofFrameHold.h"
#include "ofGraphics.h"
#include "ofGraphicsSetup.h"
#include "ofLog.h"
#include "ofMath.h"
#include "ofUtils.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {
// GLUT's handlers are plain functions; they reach the one window through this.
ofAppGlutWindow* instance = nullptr;

// A close may be reported again while the process is already exiting; exit only once.
bool exitRequested = false;

void requestProcessExit() {
    if (exitRequested) return;
    exitRequested = true;
    std::exit(0);
}

// Whatever else ends the process (an exit from inside setup, an X error) must not be
// followed by a second exit from the close handler.
void noteProcessExiting() { exitRequested = true; }

// freeglut ignores the destruction of its window by another client. We watch for it on a
// connection of our own (freeglut stops drawing an unmapped window, so no error need ever
// come) and treat X errors about the window as the same news; either way the process ends
// at the next idle turn.
Drawable ourWindow = 0;
bool windowDestroyed = false;
XErrorHandler previousErrorHandler = nullptr;
Display* watcher = nullptr;

void watchForDestruction(Drawable window) {
    if (watcher == nullptr) return;
    XSelectInput(watcher, window, StructureNotifyMask);
    XFlush(watcher);
}

bool destructionSeen() {
    if (watcher == nullptr) return windowDestroyed;
    while (XPending(watcher) > 0) {
        XEvent event;
        XNextEvent(watcher, &event);
        if (event.type == DestroyNotify) windowDestroyed = true;
    }
    return windowDestroyed;
}

// An error about our window means it is gone; other errors go to the handler that was
// there before.
int onXError(Display* display, XErrorEvent* error) {
    if (ourWindow != 0 && error->resourceid == ourWindow) {
        windowDestroyed = true;
        return 0;
    }
    return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

// freeglut aborts the process itself when it cannot reach the display; say it plainly
// instead. The connection stays open: it becomes the watcher.
void requireDisplay() {
    const char* name = std::getenv("DISPLAY");
    watcher = XOpenDisplay(nullptr);
    if (watcher != nullptr) return;
    std::fprintf(stderr,
                 "%s: cannot open display \"%s\"; it needs a screen. Without one, run it under "
                 "xvfb-run -a -s '-screen 0 1920x1080x24'\n",
                 program_invocation_short_name, name ? name : "");
    std::exit(1);
}

// The window's size as the X server has it. It runs ahead of the size GLUT reports while a
// resize is on its way (the switch to full screen), when the viewport covers only part of
// the window.
bool windowSizeIs(int width, int height) {
    if (watcher == nullptr || ourWindow == 0) return false;
    Window root;
    int x, y;
    unsigned int w, h, border, depth;
    if (!XGetGeometry(watcher, ourWindow, &root, &x, &y, &w, &h, &border, &depth)) return false;
    return static_cast<int>(w) == width && static_cast<int>(h) == height;
}

void onIdle() { instance->idleTurn(); }
void onDisplay() { instance->displayTurn(); }
void onReshape(int w, int h) { instance->reshape(w, h); }
void onKeyDown(unsigned char key, int, int) { instance->keyDown(key); }
void onKeyUp(unsigned char key, int, int) { instance->keyUp(key); }
void onSpecialDown(int key, int, int) { instance->keyDown(key + 256); }
void onSpecialUp(int key, int, int) { instance->keyUp(key + 256); }
void onMouse(int button, int state, int x, int y) { instance->mouseButton(button, state == GLUT_DOWN, x, y); }
void onDrag(int x, int y) { instance->mouseMotion(x, y, true); }
void onPassiveMotion(int x, int y) { instance->mouseMotion(x, y, false); }
// Runs while the window still exists and its context is current, so the exit handlers can
// release textures properly.
void onClose() { requestProcessExit(); }

bool glxContextIsCurrent() { return glXGetCurrentContext() != nullptr; }
}  // namespace

ofAppGlutWindow::ofAppGlutWindow() = default;

ofAppGlutWindow::~ofAppGlutWindow() {
    if (instance == this) instance = nullptr;
}

void ofAppGlutWindow::setupOpenGL(int width, int height, int screenMode) {
    requireDisplay();
    instance = this;
    ofSetGLContextCheck(glxContextIsCurrent);

    int argc = 1;
    char name[] = "openframeworks";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    // The stencil is for filling shapes on the GL; without one they are tessellated instead.
    const unsigned int mode = GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH;
    glutInitDisplayMode(mode | GLUT_STENCIL);
    if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) glutInitDisplayMode(mode);

    windowMode = screenMode;
    modeChangePending = true;

    glutInitWindowSize(width, height);
    glutCreateWindow("");
    ourWindow = glXGetCurrentDrawable();
    previousErrorHandler = XSetErrorHandler(onXError);
    watchForDestruction(ourWindow);
    ofSetupGraphicDefaults();

    requestedWidth = reportedWidth = glutGet(GLUT_WINDOW_WIDTH);
    requestedHeight = reportedHeight = glutGet(GLUT_WINDOW_HEIGHT);
}

void ofAppGlutWindow::attachApp(ofBaseApp* application) {
    app = application;
    glutMouseFunc(onMouse);
    glutMotionFunc(onDrag);
    glutPassiveMotionFunc(onPassiveMotion);
    glutIdleFunc(onIdle);
    glutDisplayFunc(onDisplay);
    glutKeyboardFunc(onKeyDown);
    glutKeyboardUpFunc(onKeyUp);
    glutSpecialFunc(onSpecialDown);
    glutSpecialUpFunc(onSpecialUp);
    glutReshapeFunc(onReshape);
    glutCloseFunc(onClose);
    static bool exitNoted = false;
    if (!exitNoted) exitNoted = std::atexit(noteProcessExiting) == 0;
}

void ofAppGlutWindow::runAppViaInfiniteLoop(ofBaseApp* application) {
    attachApp(application);
    ofSeedRandomFromClock();
    ofResetElapsedTimeCounter();
    app->setup();
    app->update();
    glutMainLoop();
}

void ofAppGlutWindow::stepFrame() {
    glutMainLoopEvent();
    idleTurn();
    glutMainLoopEvent();
}

void ofAppGlutWindow::idleTurn() {
    if (destructionSeen()) requestProcessExit();
    ofSleepMillis(timing.sleepBeforeUpdate(ofGetElapsedTimeMillis64(), frameCount > 0));
    // A camera frame on its way is shown in this turn rather than a period later. The
    // hold belongs to the sleep: the next turn counts from its end.
    if (frameHold) frameHold->hold();
    timing.endSleep(ofGetElapsedTimeMillis64());
    if (app) app->update();
    glutPostRedisplay();
}

void ofAppGlutWindow::displayTurn() {
    applyPendingModeChange();
    ofBeginFrame(reportedWidth, reportedHeight, windowSizeIs(reportedWidth, reportedHeight));
    ofSetupScreen(reportedWidth, reportedHeight);
    if (app) app->draw();
    ofEndCircleRun();
    glutSwapBuffers();
    ++frameCount;
    serviceNotifier.frameDrawn(ofGetElapsedTimeMillis64());
}

void ofAppGlutWindow::applyPendingModeChange() {
    if (!modeChangePending || windowMode == OF_GAME_MODE) return;
    if (windowMode == OF_FULLSCREEN) {
        savedX = glutGet(GLUT_WINDOW_X);
        savedY = glutGet(GLUT_WINDOW_Y);
        glutFullScreen();
    } else {
        glutReshapeWindow(requestedWidth, requestedHeight);
        if (frameCount > 0) glutPositionWindow(savedX, savedY);
    }
    modeChangePending = false;
}

void ofAppGlutWindow::reshape(int width, int height) {
    reportedWidth = width;
    reportedHeight = height;
    if (app) app->windowResized(width, height);
}

void ofAppGlutWindow::keyDown(int key) {
    if (app) app->keyPressed(key);
    if (key == 27) {
        ofLog(OF_LOG_VERBOSE, "GLUT OF app is being terminated!");
        requestProcessExit();
    }
}

void ofAppGlutWindow::keyUp(int key) {
    if (app) app->keyReleased(key);
}

void ofAppGlutWindow::mouseButton(int button, bool down, int x, int y) {
    if (frameCount == 0 || app == nullptr) return;
    app->mouseX = x;
    app->mouseY = y;
    if (down) {
        heldButton = button;
        app->mousePressed(x, y, button);
    } else {
        app->mouseReleased(x, y, button);
        app->mouseReleased();
    }
}

void ofAppGlutWindow::mouseMotion(int x, int y, bool dragging) {
    if (frameCount == 0 || app == nullptr) return;
    app->mouseX = x;
    app->mouseY = y;
    if (dragging) {
        app->mouseDragged(x, y, heldButton);
    } else {
        app->mouseMoved(x, y);
    }
}

void ofAppGlutWindow::setFullscreen(bool fullscreen) {
    if (windowMode == OF_GAME_MODE) return;
    int wanted = fullscreen ? OF_FULLSCREEN : OF_WINDOW;
    if (wanted == windowMode) return;
    windowMode = wanted;
    modeChangePending = true;
}

int ofAppGlutWindow::getScreenWidth() const { return instance == this ? glutGet(GLUT_SCREEN_WIDTH) : 0; }

int ofAppGlutWindow::getScreenHeight() const { return instance == this ? glutGet(GLUT_SCREEN_HEIGHT) : 0; }

void ofAppGlutWindow::setWindowTitle(const std::string& title) { glutSetWindowTitle(title.c_str()); }

void ofAppGlutWindow::hideCursor() { glutSetCursor(GLUT_CURSOR_NONE); }
void ofAppGlutWindow::showCursor() { glutSetCursor(GLUT_CURSOR_LEFT_ARROW); }

void ofAppGlutWindow::setFrameRate(float targetRate) { timing.setTargetRate(targetRate); }

// The font is GLUT's, so the text is drawn here, beside the rest of GLUT.
void ofDrawBitmapString(const std::string& text, float x, float y) {
    // 8x13 glyphs drawn upwards from the raster position, so (x, y) is the first line's
    // baseline; each newline moves one line down.
    ofEndCircleRun();
    const float lineHeight = 13;
    float lineY = y;
    glRasterPos2f(x, lineY);
    for (char c : text) {
        if (c == '\n') {
            lineY += lineHeight;
            glRasterPos2f(x, lineY);
            continue;
        }
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, static_cast<unsigned char>(c));
    }
}
