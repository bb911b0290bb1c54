#pragma once

#include "BackgroundFader.h"
#include "CameraWatch.h"
#include "ParticleSystem.h"
#include "SceneStats.h"
#include "Settings.h"
#include "SitePlacement.h"
#include "SiteKeeper.h"
#include "ofMain.h"
#include "ofxDepthCamera.h"
#include "ofxDirList.h"

#include <memory>
#include <vector>

// The scene controller: owns every object of the scene and drives it from the frame loop.
// Keys: 'd' shows or hides the camera view, for lining the camera up; 's' the set-up view,
// whose keys and mouse fit the scene to the site (SetupControls.h). Escape is handled by the
// frame loop itself. Resizes are ignored.
class testApp : public ofBaseApp {
public:
    static constexpr int kTargetFrameRate = 60;  // frames per second

    testApp() = default;
    // `commandLine`: the program's arguments, to read the settings again on SIGHUP.
    explicit testApp(const Settings& settings, std::vector<std::string> commandLine = {})
        : settings(settings), siteKeeper(std::move(commandLine), kTargetFrameRate) {}
    ~testApp() override;

    void setup() override;
    void update() override;
    void draw() override;

    void windowResized(int w, int h) override;
    void keyPressed(int key) override;
    void keyReleased(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    using ofBaseApp::mouseReleased;
    void mouseReleased(int x, int y, int button) override;

    // The snowfall, in camera space.
    void spawnFlakes(int count);
    void collideFlakes();
    int sampleRing(const ofPoint& position, float radius, float strength, const unsigned char* labels, int width,
                   int height, ofPoint& push);

    // Declared first, destroyed last: their destructors stop the capture threads, which may
    // still be delivering user events until then. `camera` is the leftmost (the only one as
    // built); settings.cameras lists them all, each with its own wrapper and placement.
    ofxDepthCamera camera;
    std::vector<std::unique_ptr<ofxDepthCamera>> laterCameras;  // cameras 2 and on
    ParticleSystem flakeSystem;  // snow flakes: gravity, collisions, killed below the picture
    ParticleSystem dustSystem;   // 500 faint motes that drift and wrap around
    ofxDirList dirList;
    BackgroundFader* backgroundFader = nullptr;
    float collisionStrength = 0;  // push per ring sample that lands on a person (camera pixels per sub-step)
    float flakeMass = 0;          // mass of every new flake; ten times the default, so flakes nudge each other gently
    // Flakes and the fader point into these two lists: they never change after setup.
    std::vector<ofImage> flakeImages;
    std::vector<ofImage> backgroundImages;
    std::vector<ofSoundPlayer*> impactSounds;     // owned
    bool debug = false;                           // prints each media file loaded and shows the camera pictures
    bool setupView = false;                       // the set-up view is shown over the scene
    SitePlacement placement;                      // who counts and where the picture lands; from settings.site
    std::vector<SitePlacement> laterPlacements;   // cameras 2 and on, from settings.laterSites
    Settings settings;                            // the operator's; the defaults leave the scene as built
    SceneStats stats;                             // with settings.stats only
    SiteKeeper siteKeeper{{}, kTargetFrameRate};  // opening hours, reload on SIGHUP, systemd's status line

    // The two forces, borrowed by the systems for the whole run.
    std::unique_ptr<BaseParticleForce> flakeGravity;
    std::unique_ptr<BaseParticleForce> dustDrift;

    // Camera `index`, 0 = `camera`, and its placement.
    size_t cameraCount() const { return 1 + laterCameras.size(); }
    ofxDepthCamera& cameraAt(size_t index) { return index == 0 ? camera : *laterCameras[index - 1]; }
    const ofxDepthCamera& cameraAt(size_t index) const { return index == 0 ? camera : *laterCameras[index - 1]; }
    SitePlacement& placementAt(size_t index) { return index == 0 ? placement : laterPlacements[index - 1]; }
    std::vector<ofxDepthCamera*> allCameras();
    int sceneWidth() const { return sceneWidth_; }

private:
    void makeCameras();
    // The scene's space and every camera's placement for the window's size now.
    void layOut();
    bool mirroringChanged();
    site::Site placedSite(size_t index) const;
    void applySites();
    void takeEditedSite(const site::Site& changed);
    void watchCameras();
    void drawSilhouettesOfAll();
    void drawWarmUpNotices();

    void setupParticleLayers();
    void fitParticleLayers();
    void showSetupView(bool show);
    void setupViewKey(int key);
    void writeSiteSettings();
    // With --stats: what the frame drawn showed of the camera, and the minute's line.
    void noteFrameForStats();
    void noteDrawnForStats();
    bool cameraFrameUndrawn = false;            // update() took a camera frame that no draw() has shown yet
    int grabbedCorner = -1;                     // the corner the mouse drags in the set-up view, -1 for none
    size_t editedCamera_ = 0;                   // the camera whose site the set-up view changes
    int sceneWidth_ = SitePlacement::kWidth;    // the scene's space, pixels; 480 high
    int laidOutWidth_ = 0, laidOutHeight_ = 0;  // the window size layOut() last fitted
    std::vector<bool> laidOutMirrored_;         // each camera's own mirroring mirroringChanged() last saw
    std::vector<CameraWatch> watches_;          // with several cameras: lost, back, slow
    bool wasOpen_ = true;
};
