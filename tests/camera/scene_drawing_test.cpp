// The camera in the scene, drawn by real GL under Xvfb and read back: the warm-up notice and
// the silhouettes, drawn the way testApp draws them.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "CameraTestSupport.h"
#include "RoomRecording.h"
#include "CameraView.h"
#include "gl_window.h"
#include "ofMain.h"

namespace {

using camtest::H;
using camtest::W;

const Rgb kBackground{50, 50, 50};

// testApp's draw, less the layers that are not the camera's.
void drawCameraSpace(ofxDepthCamera& camera) {
    ofSetColor(255, 255, 255);
    glPushMatrix();
    glScalef(ofGetWidth() / 640.f, ofGetHeight() / 480.f, 1);
    drawSilhouettes(camera);
    glPopMatrix();
}

void drawScene(ofxDepthCamera& camera) {
    drawCameraSpace(camera);
    drawWarmUpNotice(camera);
}

bool isBackground(const Rgb& pixel) { return looksLike(pixel, kBackground); }

// The notice starts at the window's centre and runs to the right, above the base line.
int litPixelsNearCentre(const ::Frame& frame) {
    int lit = 0;
    for (int y = frame.height / 2 - 14; y < frame.height / 2 + 4; ++y)
        for (int x = frame.width / 2; x < frame.width / 2 + 240; ++x)
            if (!isBackground(frame.at(x, y))) ++lit;
    return lit;
}

using SceneDrawing = GlWindowTest;

TEST_F(SceneDrawing, WarmUpNoticeUntilTheFirstFrame) {
    camtest::ScratchDir dir;
    ASSERT_TRUE(camtest::writeRecording(dir.path() + "/room.oni", std::vector<camtest::Frame>(3), 30, true));
    dir.writeConfig(camtest::recordingConfig("room.oni", true, 1.0, false));
    camtest::TestCamera camera;

    EXPECT_GT(litPixelsNearCentre(drawFrame([&] { drawScene(camera); })), 50);

    camera.startWithoutUsers();
    camtest::waitUntil([&] { return camera.frameReady.load(); });
    camera.update();
    EXPECT_EQ(litPixelsNearCentre(drawFrame([&] { drawScene(camera); })), 0);
}

// The debug view: the grey depth picture left, the colour picture right, 320 x 240 each in
// window pixels, both from the frame update() took over.
TEST_F(SceneDrawing, DebugViewShowsBothPicturesOfTheFrame) {
    camtest::ScratchDir dir;
    camtest::Frame frame;
    std::fill(frame.depth.begin(), frame.depth.end(), 1000);  // grey 224
    for (size_t i = 0; i < frame.rgb.size(); i += 3) {
        frame.rgb[i] = 10;
        frame.rgb[i + 1] = 200;
        frame.rgb[i + 2] = 30;
    }
    ASSERT_TRUE(camtest::writeRecording(dir.path() + "/flat.oni", {frame}, 30, true));
    dir.writeConfig(camtest::recordingConfig("flat.oni", false, 0.0, false));
    camtest::TestCamera camera;
    camera.startWithoutUsers();
    camtest::waitUntil([&] { return !camera.isThreadRunning(); });
    ASSERT_TRUE(camera.frameReady);
    camera.update();

    const ::Frame shown = drawFrame([&] { drawCameraDebugView(camera); });
    EXPECT_TRUE(looksLike(shown.at(5, 5), {224, 224, 224}));
    EXPECT_TRUE(looksLike(shown.at(315, 235), {224, 224, 224}));
    EXPECT_TRUE(looksLike(shown.at(325, 5), {10, 200, 30}));
    EXPECT_TRUE(looksLike(shown.at(635, 235), {10, 200, 30}));
    EXPECT_TRUE(isBackground(shown.at(645, 100)));
    EXPECT_TRUE(isBackground(shown.at(100, 245)));
}

TEST(WarmUpAlpha, PulsesBetween55And254) {
    EXPECT_EQ(warmUpAlpha(0), 155);
    EXPECT_EQ(warmUpAlpha(785), 254);   // the peak, 254.9999..., truncated
    EXPECT_EQ(warmUpAlpha(2356), 55);   // sin(4.712) ~ -1
    EXPECT_EQ(warmUpAlpha(3142), 155);  // one period is 1000 pi ms
}

// Window pixel (x, y) shows camera pixel (x * 640 / width, y * 480 / height).
struct Silhouettes {
    const unsigned char* users;
    bool userAround(int cx, int cy, int radius) const {
        for (int y = std::max(0, cy - radius); y <= std::min(H - 1, cy + radius); ++y)
            for (int x = std::max(0, cx - radius); x <= std::min(W - 1, cx + radius); ++x)
                if (users[y * W + x]) return true;
        return false;
    }
    bool userAllAround(int cx, int cy, int radius) const {
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (x < 0 || y < 0 || x >= W || y >= H || !users[y * W + x]) return false;
        return true;
    }
};

// Checks a grid of window pixels: well inside a user the silhouette's translucent white lies
// over the background; well away from every user the background shows.
void expectSilhouettesOver(const unsigned char* users, const ::Frame& frame, int& inside, int& outside) {
    Silhouettes s{users};
    inside = outside = 0;
    for (int y = 2; y < frame.height; y += 7) {
        for (int x = 2; x < frame.width; x += 7) {
            const int cx = x * W / frame.width;
            const int cy = y * H / frame.height;
            const Rgb pixel = frame.at(x, y);
            if (s.userAllAround(cx, cy, 4)) {
                ++inside;
                // 120 of 255 white over grey 50: about 146.
                EXPECT_TRUE(looksLike(pixel, {146, 146, 146}, 4)) << "inside at " << x << "," << y;
            } else if (!s.userAround(cx, cy, 4)) {
                ++outside;
                EXPECT_TRUE(isBackground(pixel)) << "outside at " << x << "," << y;
            }
        }
    }
}

TEST_F(SceneDrawing, SilhouettesWhereTheUsersAre) {
    camtest::ScratchDir dir;  // no camera: the map is written by hand below
    camtest::TestCamera camera;
    for (int y = 100; y < 400; ++y)
        for (int x = 80; x < 200; ++x) camera.userPixels[y * W + x] = 1;  // a standing figure
    for (int y = 300; y < 470; ++y)
        for (int x = 400; x < 600; ++x)
            if ((x - 500) * (x - 500) + (y - 385) * (y - 385) < 80 * 80) camera.userPixels[y * W + x] = 2;
    camera.newUser(1);
    camera.newUser(2);
    camera.lock();
    for (ofxDepthCamera_Player* player : camera.players) player->update();
    camera.unlock();
    ASSERT_TRUE(camera.players[0]->found);
    ASSERT_TRUE(camera.players[1]->found);

    const ::Frame frame = drawFrame([&] { drawCameraSpace(camera); });  // without the notice
    int inside = 0, outside = 0;
    expectSilhouettesOver(camera.userPixels, frame, inside, outside);
    EXPECT_GT(inside, 500);
    EXPECT_GT(outside, 5000);
    // The border is opaque white.
    const int borderX = 80 * frame.width / W;
    EXPECT_TRUE(looksLike(frame.at(borderX, 250 * frame.height / H), {255, 255, 255}, 4));
}

// Even-odd rule over the outline's points.
bool insideOutline(const ofxCvBlob& blob, float x, float y) {
    bool inside = false;
    for (size_t i = 0, j = blob.pts.size() - 1; i < blob.pts.size(); j = i++) {
        const ofPoint& a = blob.pts[i];
        const ofPoint& b = blob.pts[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Whether (x, y) lies within `margin` of an edge of the outline, where its stroke is drawn
// (a ragged outline has spurs a pixel wide that no sample beside them falls inside).
bool nearOutline(const ofxCvBlob& blob, float x, float y, float margin) {
    for (int i = 0, j = blob.nPts - 1; i < blob.nPts; j = i++) {
        const ofPoint& a = blob.pts[j];
        const ofPoint& b = blob.pts[i];
        const float ex = b.x - a.x, ey = b.y - a.y, length2 = ex * ex + ey * ey;
        float t = length2 > 0 ? ((x - a.x) * ex + (y - a.y) * ey) / length2 : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const float dx = a.x + t * ex - x, dy = a.y + t * ey - y;
        if (dx * dx + dy * dy <= margin * margin) return true;
    }
    return false;
}

// 0: away from every outline, 1: well inside one, -1: near a border.
int whereInOutlines(const ofxDepthCamera& camera, float x, float y, float margin) {
    for (const ofxDepthCamera_Player* p : camera.players)
        if (p->found && nearOutline(p->blob, x, y, margin)) return -1;
    int insideCount = 0, samples = 0;
    for (float dy : {-margin, 0.f, margin})
        for (float dx : {-margin, 0.f, margin}) {
            bool in = false;
            for (const ofxDepthCamera_Player* p : camera.players)
                if (p->found && insideOutline(p->blob, x + dx, y + dy)) in = true;
            insideCount += in ? 1 : 0;
            ++samples;
        }
    return insideCount == samples ? 1 : insideCount == 0 ? 0 : -1;
}

// The real chain: our tracker on the virtual room, the scene's players, drawn under the lock
// (which also holds the frame still while it is compared).
TEST_F(SceneDrawing, SilhouettesWhereTheTrackedPeopleAre) {
    camtest::ScratchDir dir;
    ASSERT_TRUE(camtest::writeRoomRecording(dir.path() + "/room.oni"));
    dir.writeConfig(camtest::recordingConfig("room.oni", false, 0.0, true));
    camtest::TestCamera camera;
    camera.setup();
    bool drawn = false;
    while (!drawn && camera.isThreadRunning()) {
        camera.lock();
        camera.update();
        int foundPlayers = 0;
        for (const ofxDepthCamera_Player* p : camera.players) foundPlayers += p->found ? 1 : 0;
        if (foundPlayers >= 2) {
            const ::Frame frame = drawFrame([&] { drawScene(camera); });
            int inside = 0, outside = 0;
            for (int y = 2; y < frame.height; y += 7) {
                for (int x = 2; x < frame.width; x += 7) {
                    const float cx = (x + 0.5f) * W / frame.width, cy = (y + 0.5f) * H / frame.height;
                    const int where = whereInOutlines(camera, cx, cy, 3);
                    if (where == 1) {
                        ++inside;
                        EXPECT_TRUE(looksLike(frame.at(x, y), {146, 146, 146}, 4)) << "inside at " << x << "," << y;
                    } else if (where == 0) {
                        ++outside;
                        EXPECT_TRUE(isBackground(frame.at(x, y))) << "outside at " << x << "," << y;
                    }
                }
            }
            // Every outline was cut from its user's own pixels.
            for (const ofxDepthCamera_Player* p : camera.players) {
                if (!p->found) continue;
                const ofRectangle& r = p->blob.boundingRect;
                int own = 0;
                for (int y = static_cast<int>(r.y); y < r.y + r.height; ++y)
                    for (int x = static_cast<int>(r.x); x < r.x + r.width; ++x) own += camera.userPixels[y * W + x] == p->id;
                EXPECT_GE(own, p->blob.area / 2) << "user " << p->id;
            }
            EXPECT_GT(inside, 100);
            EXPECT_GT(outside, 1000);
            drawn = true;
        }
        camera.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(drawn) << "the recording ended before two people were in view";
}

}  // namespace
