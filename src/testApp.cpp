#include "testApp.h"

#include "CameraView.h"
#include "MediaLibrary.h"
#include "SettingsWriter.h"
#include "SetupControls.h"
#include "SetupView.h"
#include "SceneLayout.h"
#include "SilhouetteUnion.h"
#include "SimpleParticle.h"
#include "Snowfall.h"

#include <chrono>
#include <cstdio>

namespace {
constexpr int kCameraWidth = 640;  // pixels: the scene is simulated in camera space
constexpr int kCameraHeight = 480;
constexpr int kBackgroundPeriodMillis = 30000;
constexpr int kDustMotes = 500;
constexpr int kDebugPicture = 320;  // window pixels: the width of each picture of the camera view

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
    if (settings.setup) showSetupView(true);

    makeCameras();
    layOut();
    siteKeeper.start(allCameras(), settings);
    // The frame loop waits for the leftmost camera's frames; the others are taken as they come.
    ofSetFrameHold(&camera.getFrameHold());
    setupParticleLayers();
    loadSceneMedia(dirList, backgroundImages, flakeImages, impactSounds, debug, settings.soundVolume());
    // Ends the program, with an error line, when there are fewer than two backgrounds.
    backgroundFader = new BackgroundFader(&backgroundImages, kBackgroundPeriodMillis);
}

void testApp::makeCameras() {
    prepareCameraList(settings.cameras);
    const std::string config = settings.configPath.empty() ? ofToDataPath("SamplesConfig.xml") : settings.configPath;
    for (size_t i = 1; i < settings.cameras.size(); ++i) laterCameras.push_back(std::make_unique<ofxDepthCamera>());
    laterPlacements.resize(laterCameras.size());
    for (size_t i = 0; i < cameraCount(); ++i) {
        cameraAt(i).setCameraChoice(settings.cameras[i]);
        cameraAt(i).setConfigPath(config);
        if (cameraCount() > 1) {
            watches_.emplace_back(cameraLabel(settings.cameras, i), settings.cameras[i].kind != CameraKind::Recording);
        }
    }
}

std::vector<ofxDepthCamera*> testApp::allCameras() {
    std::vector<ofxDepthCamera*> cameras;
    for (size_t i = 0; i < cameraCount(); ++i) cameras.push_back(&cameraAt(i));
    return cameras;
}

// One camera keeps the scene as built whatever the window; several fit it anew when its size
// changes (a full screen arrives after setup).
void testApp::layOut() {
    laidOutWidth_ = ofGetWidth();
    laidOutHeight_ = ofGetHeight();
    sceneWidth_ = layout::sceneWidth(static_cast<int>(cameraCount()), laidOutWidth_, laidOutHeight_);
    applySites();
}

// Camera `index`'s site as it is placed: the only camera's as the settings say; one of several
// has its corners from the settings when they gave them, else its share of the window.
site::Site testApp::placedSite(size_t index) const {
    site::Site placed = cameraSite(settings, index);
    if (cameraCount() > 1 && !settings.cornersGiven[index]) {
        const CameraChoice& choice = settings.cameras[index];
        // Every camera a view of the virtual wall: where the wall puts each view, overlapping.
        if (static_cast<size_t>(settings.cameras[0].wallViews) == cameraCount()) {
            // A picture the camera itself mirrors, mirrored again by the site, is shown as it is.
            const bool wallMirrored = placed.mirror != cameraAt(index).isPictureMirrored();
            placed.corners = layout::wallCorners(scene::wallPlacement({choice.wallView, choice.wallViews}),
                                                 wallMirrored, laidOutWidth_, laidOutHeight_);
        } else {
            placed.corners = layout::shareCorners(static_cast<int>(index), static_cast<int>(cameraCount()),
                                                  laidOutWidth_, laidOutHeight_);
        }
    }
    return placed;
}

// Whether a camera's own mirroring differs from what the placements were made for: the wall's
// views are placed by it, and it is known only once the camera is open.
bool testApp::mirroringChanged() {
    bool changed = false;
    laidOutMirrored_.resize(cameraCount(), false);
    for (size_t i = 0; i < cameraCount(); ++i) {
        const bool mirrored = cameraAt(i).isPictureMirrored();
        changed = changed || mirrored != laidOutMirrored_[i];
        laidOutMirrored_[i] = mirrored;
    }
    return changed;
}

void testApp::applySites() {
    for (size_t i = 0; i < cameraCount(); ++i) placementAt(i).set(placedSite(i), sceneWidth_);
}

void testApp::setupParticleLayers() {
    flakeSystem.setBoundMode(PARTICLE_BOUNDS_KILL);
    collisionStrength = kCollisionStrength;
    flakeSystem.useCollisions = true;
    flakeMass = kFlakeMass;
    flakeGravity = std::make_unique<BaseParticleForce>();
    flakeSystem.addForce(flakeGravity.get());
    dustSystem.setBoundMode(PARTICLE_BOUNDS_WRAP);
    dustDrift = std::make_unique<BaseParticleForce>();
    dustSystem.addForce(dustDrift.get());
    fitParticleLayers();
    // Motes start anywhere in the window's pixel range; those beyond the scene's space wrap
    // into it during their first steps.
    for (int i = 0; i < kDustMotes; ++i) dustSystem.addParticle(new SimpleParticle());
}

// The layers' bounds and forces over the scene's space as it is now.
void testApp::fitParticleLayers() {
    const int width = sceneWidth_;
    // Flakes may drift far left, right and above the picture, but leave it for good below.
    flakeSystem.setBounds(ofRectangle(-kFlakeRoom, -kFlakeRoom, width + 2 * kFlakeRoom, kCameraHeight + kFlakeRoom));
    flakeGravity->setup(ofPoint(0, kGravity, 0), ofRectangle(-kGravitySides, -kGravityAbove, width + 2 * kGravitySides,
                                                             kGravityAbove + kCameraHeight + kGravityBelow));
    dustSystem.setBounds(ofRectangle(0, 0, width, kCameraHeight));
    dustDrift->setup(ofPoint(0, kDustFall, 0),
                     ofRectangle(-kDustDriftMargin, -kDustDriftMargin, width + 2 * kDustDriftMargin,
                                 kCameraHeight + 2 * kDustDriftMargin));
}

void testApp::update() {
    ofSetWindowTitle(ofToString(ofGetFrameRate(), 7));
    const bool debugBefore = settings.debug;
    const std::vector<ofxDepthCamera*> cameras = allCameras();
    if (siteKeeper.update(cameras, settings, impactSounds)) {
        // A reloaded file's site applies at once, as if set in the set-up view.
        if (settings.debug != debugBefore) debug = settings.debug;
        applySites();
    }
    // Closed: nothing moves and nothing sounds until the hours open again.
    if (!siteKeeper.isOpen()) {
        wasOpen_ = false;
        return;
    }
    if (cameraCount() > 1 && (ofGetWidth() != laidOutWidth_ || ofGetHeight() != laidOutHeight_)) {
        layOut();
        fitParticleLayers();
    } else if (mirroringChanged()) {
        applySites();
    }
    for (size_t i = 0; i < cameraCount(); ++i) {
        cameraAt(i).update();
        placementAt(i).updateCounting(cameraAt(i));
    }
    watchCameras();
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
    if (setupView) {
        for (size_t i = 0; i < cameraCount(); ++i) drawSetupPicture(cameraAt(i), placementAt(i));
    }

    // The scene's space fills the window: one camera's stretched when the window is not 4:3,
    // several cameras' as wide as the window's shape.
    ofPushMatrix();
    ofScale(static_cast<float>(ofGetWidth()) / static_cast<float>(sceneWidth_),
            static_cast<float>(ofGetHeight()) / kCameraHeight, 1);
    dustSystem.draw();
    flakeSystem.draw();
    if (cameraCount() == 1) {
        ofPushMatrix();
        placement.applyToDrawing();
        drawSilhouettes(camera, placement.counting());
        ofPopMatrix();
    } else {
        drawSilhouettesOfAll();
    }
    ofPopMatrix();

    drawWarmUpNotices();
    if (setupView) {
        if (cameraCount() == 1) {
            drawSetupView(camera, placement, grabbedCorner);
        } else {
            std::vector<const SitePlacement*> placements;
            for (size_t i = 0; i < cameraCount(); ++i) placements.push_back(&placementAt(i));
            drawSetupView(allCameras(), placements, editedCamera_, grabbedCorner);
        }
    }
    if (debug) {
        for (size_t i = 0; i < cameraCount(); ++i) {
            drawCameraDebugView(cameraAt(i), placementAt(i).site().mirror, static_cast<float>(i * 2 * kDebugPicture));
        }
    }
    if (settings.stats) noteDrawnForStats();
}

// One wall: every camera's counting users drawn as one union, with each camera's lock held
// while its outlines are read.
void testApp::drawSilhouettesOfAll() {
    std::vector<SilhouetteGroup> groups;
    for (size_t i = 0; i < cameraCount(); ++i) {
        cameraAt(i).lock();
        SilhouetteGroup group{&placementAt(i), {}};
        for (const ofxDepthCamera_Player* player : cameraAt(i).players) {
            if (placementAt(i).counting() && !placementAt(i).countsUser(player->id)) continue;
            group.outlines.push_back(&player->blob.pts);
        }
        groups.push_back(std::move(group));
    }
    drawSilhouetteUnion(groups);
    for (size_t i = cameraCount(); i-- > 0;) cameraAt(i).unlock();
}

// One camera's notice at the window's centre, as built; several cameras' each at the centre of
// its own picture.
void testApp::drawWarmUpNotices() {
    if (cameraCount() == 1) {
        drawWarmUpNotice(camera);
        return;
    }
    const float sx = static_cast<float>(ofGetWidth()) / static_cast<float>(sceneWidth_);
    const float sy = static_cast<float>(ofGetHeight()) / kCameraHeight;
    for (size_t i = 0; i < cameraCount(); ++i) {
        const site::Point centre = placementAt(i).cameraToScene().map({kCameraWidth / 2.0, kCameraHeight / 2.0});
        drawWarmUpNotice(cameraAt(i), static_cast<float>(centre.x) * sx, static_cast<float>(centre.y) * sy);
    }
}

void testApp::watchCameras() {
    if (!wasOpen_) {
        for (CameraWatch& watch : watches_) watch.reset();
        wasOpen_ = true;
    }
    const std::int64_t now = ofGetElapsedTimeMillis64();
    for (size_t i = 0; i < watches_.size(); ++i) {
        ofxDepthCamera& c = cameraAt(i);
        for (const std::string& line :
             watches_[i].update(c.frameReady, c.getFrameNumber(), c.getCameraName(), ofGetFrameNum(), now)) {
            std::printf("%s\n", line.c_str());
        }
    }
    std::fflush(stdout);
}

// With several cameras the frames and latency are the leftmost camera's (the one the frame loop
// waits for); users and reconnects are every camera's.
void testApp::noteFrameForStats() {
    if (camera.isFrameNew()) {
        cameraFrameUndrawn = true;
        size_t users = 0;
        for (size_t i = 0; i < cameraCount(); ++i) users += cameraAt(i).frameUsers.size();
        stats.users(users);
    }
    std::uint64_t reconnects = 0;
    for (size_t i = 0; i < cameraCount(); ++i) reconnects += cameraAt(i).getReconnectCount();
    if (std::optional<std::string> line = stats.lineDue(ofGetElapsedTimeMillis64(), reconnects)) {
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
    if (cameraCount() == 1) {
        snowfall::collideFlakes(flakeSystem, placement.labelView(camera.userPixels), collisionStrength, impactSounds);
        return;
    }
    std::vector<snowfall::LabelView> views;
    for (size_t i = 0; i < cameraCount(); ++i) {
        // A camera with no frame yet has no map: nobody there.
        if (cameraAt(i).userPixels) views.push_back(placementAt(i).labelView(cameraAt(i).userPixels));
    }
    snowfall::collideFlakes(flakeSystem, views, collisionStrength, impactSounds);
}

int testApp::sampleRing(const ofPoint& position, float radius, float strength, const unsigned char* labels, int width,
                        int height, ofPoint& push) {
    return snowfall::sampleRing(position, radius, strength, labels, width, height, push);
}

void testApp::windowResized(int, int) {}
void testApp::keyPressed(int key) {
    if (key == 'd' || key == 'D') {
        debug = !debug;
    } else if (setupView && cameraCount() > 1 &&
               (key == '\t' || (key >= '1' && key < '1' + static_cast<int>(cameraCount())))) {
        editedCamera_ = key == '\t' ? (editedCamera_ + 1) % cameraCount() : static_cast<size_t>(key - '1');
        grabbedCorner = -1;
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
    site::Site changed = placementAt(editedCamera_).site();
    switch (site::setupKey(changed, key)) {
    case site::SetupAction::Changed: takeEditedSite(changed); break;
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
    std::vector<SettingValue> values = siteSettingValues(placedSite(0));
    for (size_t i = 1; i < cameraCount(); ++i) {
        for (SettingValue& value : cameraSiteSettingValues(placedSite(i), i)) values.push_back(value);
    }
    std::string error = writeSettingValues(settings.settingsFile, values);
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
    site::Site changed = placementAt(editedCamera_).site();
    if (!site::moveCorner(changed, grabbedCorner, x, y, ofGetWidth(), ofGetHeight())) return;
    settings.cornersGiven[editedCamera_] = true;
    takeEditedSite(changed);
}

void testApp::mousePressed(int x, int y, int) {
    if (setupView) grabbedCorner = site::cornerAt(placementAt(editedCamera_).site(), x, y, ofGetWidth(), ofGetHeight());
}

// The set-up view's change to the edited camera's site; near and far are every camera's.
void testApp::takeEditedSite(const site::Site& changed) {
    cameraSite(settings, editedCamera_) = changed;
    for (size_t i = 0; i < cameraCount(); ++i) {
        cameraSite(settings, i).near = changed.near;
        cameraSite(settings, i).far = changed.far;
    }
    applySites();
}

void testApp::mouseReleased(int, int, int) { grabbedCorner = -1; }
