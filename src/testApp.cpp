#include "testApp.h"

#include "CameraView.h"
#include "MediaLibrary.h"
#include "SettingsWriter.h"
#include "SetupControls.h"
#include "SetupView.h"
#include "SimpleParticle.h"
#include "Snowfall.h"

#include <chrono>
#include <cstdio>

namespace {
constexpr int kCameraWidth = 640;  // pixels: the scene is simulated in camera space
constexpr int kCameraHeight = 480;
constexpr int kBackgroundPeriodMillis = 30000;
constexpr int kDustMotes = 500;

// Flakes live until they leave camera space by more than this to the left, right or top, or
// at all at the bottom.
constexpr int kFlakeRoom = 500;             // pixels
constexpr float kCollisionStrength = 0.5f;  // pixels per sub-step, per ring sample on a person
constexpr float kFlakeMass = 20.0f;         // ten times the library's default
constexpr float kGravity = 0.02f;           // downward, pixels per sub-step added each sub-step
// Gravity acts from 1000 pixels above camera space to 200 below it, 100 beyond either side.
// The part below reaches no flake (they are killed at the bottom edge); it does no harm.
constexpr int kGravityAbove = 1000, kGravityBelow = 200, kGravitySides = 100;  // pixels
constexpr float kDustFall = 0.01f;     // downward, pixels per sub-step added each sub-step
constexpr int kDustDriftMargin = 100;  // pixels beyond camera space on every side
}  // namespace

testApp::~testApp() {
    ofSetFrameHold(nullptr);  // the camera's, destroyed with this
    // The exit path has closed the audio system already; the players only let go of their
    // handles here.
    for (ofSoundPlayer* sound : impactSounds) delete sound;
    delete backgroundFader;
}

void testApp::setup() {
    ofSetFrameRate(kTargetFrameRate);
    ofBackground(50, 50, 50);
    ofEnableAlphaBlending();
    if (!settings.windowed) ofSetFullscreen(true);
    ofHideCursor();
    debug = settings.debug;
    placement.set(settings.site);
    if (settings.setup) showSetupView(true);

    camera.setCameraChoice(settings.camera);
    camera.setConfigPath(settings.configPath.empty() ? ofToDataPath("SamplesConfig.xml") : settings.configPath);
    siteKeeper.start(camera, settings);
    ofSetFrameHold(&camera.getFrameHold());
    setupParticleLayers();
    loadSceneMedia(dirList, backgroundImages, flakeImages, impactSounds, debug, settings.soundVolume());
    // Ends the program, with an error line, when there are fewer than two backgrounds.
    backgroundFader = new BackgroundFader(&backgroundImages, kBackgroundPeriodMillis);
}

void testApp::setupParticleLayers() {
    // Flakes may drift far left, right and above the picture, but leave it for good below.
    flakeSystem.setBounds(
        ofRectangle(-kFlakeRoom, -kFlakeRoom, kCameraWidth + 2 * kFlakeRoom, kCameraHeight + kFlakeRoom));
    flakeSystem.setBoundMode(PARTICLE_BOUNDS_KILL);
    collisionStrength = kCollisionStrength;
    flakeSystem.useCollisions = true;
    flakeMass = kFlakeMass;
    flakeGravity = std::make_unique<BaseParticleForce>();
    flakeGravity->setup(ofPoint(0, kGravity, 0),
                        ofRectangle(-kGravitySides, -kGravityAbove, kCameraWidth + 2 * kGravitySides,
                                    kGravityAbove + kCameraHeight + kGravityBelow));
    flakeSystem.addForce(flakeGravity.get());

    dustSystem.setBounds(ofRectangle(0, 0, kCameraWidth, kCameraHeight));
    dustSystem.setBoundMode(PARTICLE_BOUNDS_WRAP);
    dustDrift = std::make_unique<BaseParticleForce>();
    dustDrift->setup(ofPoint(0, kDustFall, 0),
                     ofRectangle(-kDustDriftMargin, -kDustDriftMargin, kCameraWidth + 2 * kDustDriftMargin,
                                 kCameraHeight + 2 * kDustDriftMargin));
    dustSystem.addForce(dustDrift.get());
    // Motes start anywhere in the window's pixel range; those beyond the camera space wrap
    // into it during their first steps.
    for (int i = 0; i < kDustMotes; ++i) dustSystem.addParticle(new SimpleParticle());
}

void testApp::update() {
    ofSetWindowTitle(ofToString(ofGetFrameRate(), 7));
    const bool debugBefore = settings.debug;
    if (siteKeeper.update(camera, settings, impactSounds)) {
        // A reloaded file's site applies at once, as if set in the set-up view.
        if (settings.debug != debugBefore) debug = settings.debug;
        placement.set(settings.site);
    }
    // Closed: nothing moves and nothing sounds until the hours open again.
    if (!siteKeeper.isOpen()) return;
    camera.update();
    placement.updateCounting(camera);
    if (settings.stats) noteFrameForStats();
    spawnFlakes(snowfall::drawSpawnBurst());
    collideFlakes();
    flakeSystem.update();
    dustSystem.update();
    backgroundFader->update();
}

void testApp::draw() {
    if (!siteKeeper.isOpen()) {
        ofFill();  // the silhouettes leave outlining on
        ofSetColor(0, 0, 0);
        ofRect(0, 0, ofGetWidth(), ofGetHeight());
        return;
    }
    ofSetColor(255, 255, 255);
    // In the set-up view the depth picture hides the background wherever it lies; where it
    // covers the window, drawing the background too would only cost.
    const bool pictureCoversWindow = setupView && site::coversWindow(placement.site().corners);
    if (!pictureCoversWindow) backgroundFader->draw();
    if (setupView) drawSetupPicture(camera, placement);

    // Camera space fills the window, stretched when the window is not 4:3.
    ofPushMatrix();
    ofScale(static_cast<float>(ofGetWidth()) / kCameraWidth, static_cast<float>(ofGetHeight()) / kCameraHeight, 1);
    dustSystem.draw();
    flakeSystem.draw();
    ofPushMatrix();
    placement.applyToDrawing();
    drawSilhouettes(camera, placement.counting());
    ofPopMatrix();
    ofPopMatrix();

    drawWarmUpNotice(camera);
    if (setupView) drawSetupView(camera, placement, grabbedCorner);
    if (debug) drawCameraDebugView(camera, placement.site().mirror);
    if (settings.stats) noteDrawnForStats();
}

void testApp::noteFrameForStats() {
    if (camera.isFrameNew()) {
        cameraFrameUndrawn = true;
        stats.users(camera.frameUsers.size());
    }
    if (std::optional<std::string> line = stats.lineDue(ofGetElapsedTimeMillis64(), camera.getReconnectCount())) {
        std::printf("%s\n", line->c_str());
        std::fflush(stdout);
    }
}

void testApp::noteDrawnForStats() {
    stats.frameDrawn(ofGetElapsedTimeMillis64());
    if (!cameraFrameUndrawn) return;
    cameraFrameUndrawn = false;
    const ofxDepthCamera::FrameTimes& times = camera.getFrameTimes();
    const auto millis = [](std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    stats.cameraFrame(millis(std::chrono::steady_clock::now() - times.arrived), millis(times.updated - times.woke));
}

void testApp::spawnFlakes(int count) { snowfall::spawnFlakes(count, flakeSystem, flakeImages, flakeMass); }

void testApp::collideFlakes() {
    snowfall::collideFlakes(flakeSystem, placement.labelView(camera.userPixels), collisionStrength, impactSounds);
}

int testApp::sampleRing(const ofPoint& position, float radius, float strength, const unsigned char* labels, int width,
                        int height, ofPoint& push) {
    return snowfall::sampleRing(position, radius, strength, labels, width, height, push);
}

void testApp::windowResized(int, int) {}
void testApp::keyPressed(int key) {
    if (key == 'd' || key == 'D') {
        debug = !debug;
    } else if (setupView) {
        setupViewKey(key);
    } else if (key == 's') {
        showSetupView(true);
    }
}

void testApp::showSetupView(bool show) {
    setupView = show;
    grabbedCorner = -1;
    if (show) {
        ofShowCursor();
    } else {
        ofHideCursor();
    }
}

void testApp::setupViewKey(int key) {
    site::Site changed = placement.site();
    switch (site::setupKey(changed, key)) {
    case site::SetupAction::Changed:
        placement.set(changed);
        settings.site = changed;
        break;
    case site::SetupAction::Write: writeSiteSettings(); break;
    case site::SetupAction::Leave: showSetupView(false); break;
    default: break;
    }
}

void testApp::writeSiteSettings() {
    if (settings.settingsFile.empty()) {
        std::printf("No settings file named (--settings FILE): the set-up is not written\n");
        return;
    }
    std::string error = writeSettingValues(settings.settingsFile, siteSettingValues(settings.site));
    if (error.empty()) {
        std::printf("Set-up written to %s\n", settings.settingsFile.c_str());
    } else {
        std::printf("Set-up not written: %s\n", error.c_str());
    }
    std::fflush(stdout);
}

void testApp::keyReleased(int) {}
void testApp::mouseMoved(int, int) {}

void testApp::mouseDragged(int x, int y, int) {
    if (!setupView || grabbedCorner < 0) return;
    site::Site changed = placement.site();
    if (!site::moveCorner(changed, grabbedCorner, x, y, ofGetWidth(), ofGetHeight())) return;
    placement.set(changed);
    settings.site = changed;
}

void testApp::mousePressed(int x, int y, int) {
    if (setupView) grabbedCorner = site::cornerAt(placement.site(), x, y, ofGetWidth(), ofGetHeight());
}

void testApp::mouseReleased(int, int, int) { grabbedCorner = -1; }
