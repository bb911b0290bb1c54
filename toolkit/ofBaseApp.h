/*
 * Hooks through which a program receives its life cycle, input and audio. ofRunApp keeps the
 * pointer it is given, and the exit path calls exit() and then deletes it, so the object must come
 * from new and not be deleted elsewhere.
 */
#pragma once
// The application object the frame loop drives. Every operation does nothing unless
// overridden; see ofAppGlutWindow for when each is called.

class ofBaseApp {
public:
    ofBaseApp() : mouseX(0), mouseY(0) {}
    virtual ~ofBaseApp() = default;

    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}

    virtual void windowResized(int w, int h) {
        (void)w;
        (void)h;
    }

    virtual void keyPressed(int key) { (void)key; }
    virtual void keyReleased(int key) { (void)key; }

    virtual void mouseMoved(int x, int y) {
        (void)x;
        (void)y;
    }
    virtual void mouseDragged(int x, int y, int button) {
        (void)x;
        (void)y;
        (void)button;
    }
    virtual void mousePressed(int x, int y, int button) {
        (void)x;
        (void)y;
        (void)button;
    }
    virtual void mouseReleased() {}
    // Overriding just one mouseReleased overload hides the other in the derived class, though
    // calls through a base pointer still reach both.
    virtual void mouseReleased(int x, int y, int button) {
        (void)x;
        (void)y;
        (void)button;
    }

    virtual void audioReceived(float* input, int bufferSize, int nChannels) {
        (void)input;
        (void)bufferSize;
        (void)nChannels;
    }
    virtual void audioRequested(float* output, int bufferSize, int nChannels) {
        (void)output;
        (void)bufferSize;
        (void)nChannels;
    }

    // ofRunApp zeroes both before the loop starts, so values set in a derived constructor are
    // lost.
    int mouseX, mouseY;
};
