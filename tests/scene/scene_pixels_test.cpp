// The scene's drawing on real GL, read back and compared pixel by pixel with the way it was
// drawn before it was made cheaper: silhouettes filled in the stencil against GLU's
// tessellation, and the background, the crossfade and the notice against a frame cleared
// every time with every picture stretched and blended.

#include "BackgroundFader.h"
#include "CameraView.h"
#include "SilhouettePlayer.h"
#include "SilhouetteUnion.h"
#include "SitePlacement.h"
#include "gl_window.h"
#include "ofGraphicsSetup.h"
#include "ofMain.h"
#include "ofxCvContourFinder.h"
#include "ofxCvGrayscaleImage.h"

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// How two frames differ: pixels off by more than the tolerance, and the largest difference.
struct Difference {
    int pixels = 0;
    int largest = 0;
};

Difference compare(const Frame& a, const Frame& b, int tolerance) {
    Difference d;
    EXPECT_EQ(a.rgba.size(), b.rgba.size());
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        d.largest = std::max(d.largest, worst);
        if (worst > tolerance) ++d.pixels;
    }
    return d;
}

::testing::AssertionResult same(const Frame& a, const Frame& b, int tolerance = 0) {
    Difference d = compare(a, b, tolerance);
    if (d.pixels == 0) return ::testing::AssertionSuccess() << "largest difference " << d.largest;
    return ::testing::AssertionFailure() << d.pixels << " pixels differ by more than " << tolerance << ", by up to "
                                         << d.largest;
}

class ScenePixels : public GlWindowTest {
protected:
    void SetUp() override {
        GlWindowTest::SetUp();
        if (IsSkipped()) return;
        ofFill();
        ofSetColor(255, 255, 255);
    }
    void TearDown() override { ofSetStencilFill(true); }
};

// ---- Silhouettes ----

using Outline = std::vector<ofPoint>;

Outline polygon(std::initializer_list<std::pair<float, float>> points) {
    Outline outline;
    for (auto [x, y] : points) outline.push_back(ofPoint(x, y));
    return outline;
}

// A spiral band: out along one arm, back along a parallel one.
Outline spiral(float cx, float cy) {
    Outline outer, inner;
    for (int i = 0; i <= 60; ++i) {
        double angle = i * 0.25, radius = 8 + 1.6 * i;
        outer.push_back(ofPoint(cx + radius * std::cos(angle), cy + radius * std::sin(angle)));
        inner.push_back(ofPoint(cx + (radius - 5) * std::cos(angle), cy + (radius - 5) * std::sin(angle)));
    }
    outer.insert(outer.end(), inner.rbegin(), inner.rend());
    return outer;
}

// Round twice, the second time inside the first: the inner ring is wound twice, a hole under
// the odd rule.
Outline woundTwice(float cx, float cy) {
    Outline outline;
    for (int lap = 0; lap < 2; ++lap)
        for (int i = 0; i < 40; ++i) {
            double angle = i * 2 * M_PI / 40, radius = lap == 0 ? 45.3 : 22.7;
            outline.push_back(ofPoint(cx + radius * std::cos(angle), cy + radius * std::sin(angle)));
        }
    return outline;
}

// The outline the contour finder gives for a mask with a one-pixel neck and a one-pixel
// spur, the way a person's outline comes out of the camera: it runs along both sides of the
// neck and touches itself there.
Outline contourOfMask() {
    const int w = 640, h = 480;
    std::vector<unsigned char> mask(w * h, 0);
    auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) mask[y * w + x] = 255;
    };
    fill(300, 100, 360, 300);                                               // body
    fill(330, 60, 331, 100);                                                // one-pixel neck
    fill(315, 30, 346, 60);                                                 // head
    fill(200, 150, 300, 151);                                               // one-pixel arm
    for (int i = 0; i < 80; ++i) fill(360 + i, 300 + i, 362 + i, 301 + i);  // diagonal leg
    fill(300, 300, 320, 420);
    ofxCvGrayscaleImage image;
    image.allocate(w, h);
    image.setFromPixels(mask.data(), w, h);
    ofxCvContourFinder finder;
    finder.findContours(image, 0, w * h, 1, false, true);
    return finder.blobs.empty() ? Outline{} : finder.blobs[0].pts;
}

struct Shape {
    const char* name;
    Outline outline;
};

std::vector<Shape> shapes() {
    return {
        {"concave U", polygon({{20.25f, 20},
                               {40, 20},
                               {40, 70.5f},
                               {100, 70.5f},
                               {100, 20},
                               {120.75f, 20},
                               {120.75f, 90},
                               {20.25f, 90}})},
        {"spiral", spiral(230, 110)},
        {"self-touching at a vertex",
         polygon({{400, 20}, {460, 20}, {460, 80}, {520, 80}, {520, 140}, {460, 140}, {460, 80}, {400, 80}})},
        {"wound twice", woundTwice(580, 60)},
        {"bow tie (crossing)", polygon({{20, 250}, {120, 330}, {120, 250}, {20, 330}})},
        {"pentagram", polygon({{230, 230}, {258, 320}, {183, 264}, {277, 264}, {202, 320}})},
        {"contour with neck and spur", contourOfMask()},
    };
}

void drawSilhouette(const Outline& outline) {
    SilhouettePlayer player;
    player.blob.pts = outline;
    player.blob.nPts = static_cast<int>(outline.size());
    player.draw(0, 0, 0, 0);
}

Frame silhouetteFrame(const Outline& outline, float sx, float sy, bool stencil) {
    EXPECT_EQ(ofSetStencilFill(stencil), stencil);
    return drawFrame([&] {
        glPushMatrix();
        glScalef(sx, sy, 1);
        drawSilhouette(outline);
        glPopMatrix();
    });
}

TEST_F(ScenePixels, StencilFillGivesTheTessellatedFillsPixels) {
    // The scene's scales at 1024x768 (1.6 both ways) and at 1920x1080 (3 by 2.25, here on a
    // picture cut to the window).
    for (auto [sx, sy] : {std::pair{1.6f, 1.6f}, {3.0f, 2.25f}, {1.0f, 1.0f}}) {
        for (const Shape& shape : shapes()) {
            ASSERT_FALSE(shape.outline.empty()) << shape.name;
            Frame tessellated = silhouetteFrame(shape.outline, sx, sy, false);
            Frame stencilled = silhouetteFrame(shape.outline, sx, sy, true);
            EXPECT_TRUE(same(stencilled, tessellated)) << shape.name << " at " << sx << " x " << sy;
        }
    }
}

TEST_F(ScenePixels, StencilIsLeftClearForTheNextShapeAndFrame) {
    // All shapes, overlapping, several to a frame and over two frames.
    auto all = [] {
        glPushMatrix();
        glScalef(1.6f, 1.6f, 1);
        for (const Shape& shape : shapes()) drawSilhouette(shape.outline);
        glTranslatef(30, 25, 0);
        for (const Shape& shape : shapes()) drawSilhouette(shape.outline);
        glPopMatrix();
    };
    ofSetStencilFill(false);
    Frame tessellated = drawFrame(all);
    ofSetStencilFill(true);
    drawFrame(all);
    EXPECT_TRUE(same(drawFrame(all), tessellated));
}

// ---- Several cameras, one wall ----

// Two cameras' pictures over a 1024 x 768 window, the left one on its left 60 %, the right one
// on its right 60 %, each with one person whose rectangle reaches into the other's picture:
// the left one over window x 384-576, the right one over 409.6-601.6, both over y 160-640.
class TwoCameraWall : public ScenePixels {
protected:
    void SetUp() override {
        ScenePixels::SetUp();
        if (IsSkipped()) return;
        site::Site a, b;
        a.corners = {site::Point{0, 0}, site::Point{0.6, 0}, site::Point{0.6, 1}, site::Point{0, 1}};
        b.corners = {site::Point{0.4, 0}, site::Point{1, 0}, site::Point{1, 1}, site::Point{0.4, 1}};
        left.set(a, kSceneWidth);
        right.set(b, kSceneWidth);
    }
    // On black, in the scene's space over the window as the controller draws it.
    Frame drawWall(const std::vector<SilhouetteGroup>& groups) {
        return drawFrame([&] {
            ofFill();  // a silhouette leaves outlining on
            ofSetColor(0, 0, 0);
            ofRect(0, 0, 1024, 768);
            ofPushMatrix();
            ofScale(1024.0f / kSceneWidth, 768.0f / 480, 1);
            drawSilhouetteUnion(groups);
            ofPopMatrix();
        });
    }
    static constexpr int kSceneWidth = 640;
    SitePlacement left, right;
    Outline personLeft = polygon({{400, 100}, {600, 100}, {600, 400}, {400, 400}});
    Outline personRight = polygon({{0, 100}, {200, 100}, {200, 400}, {0, 400}});
};

TEST_F(TwoCameraWall, APersonSeenByBothIsFilledOnceAndOutlinedOnlyOnTheUnionsEdge) {
    const Frame wall = drawWall({{&left, {&personLeft}}, {&right, {&personRight}}});
    // The fill's alpha, 120 of 255 over black, wherever one camera or both see the person.
    for (int x : {392, 400, 420, 490, 560, 590}) {
        EXPECT_TRUE(looksLike(wall.at(x, 400), {120, 120, 120})) << "x " << x;
    }
    // The union's own edges are outlined ...
    EXPECT_TRUE(looksLike(wall.at(384, 400), {255, 255, 255}));
    EXPECT_TRUE(looksLike(wall.at(601, 400), {255, 255, 255}));
    // Where the two edges coincide (top and bottom) the half of each outline inside the other's
    // person is left out: the outline shows on the union's outer side.
    EXPECT_TRUE(looksLike(wall.at(490, 159), {255, 255, 255}));
    EXPECT_TRUE(looksLike(wall.at(490, 640), {255, 255, 255}));
    // ... and the edges that lie inside the other camera's person are not.
    int brightInside = 0;
    for (int x = 388; x < 598; ++x) brightInside += wall.at(x, 400)[0] > 200;
    EXPECT_EQ(brightInside, 0);
    EXPECT_TRUE(looksLike(wall.at(410, 400), {120, 120, 120}));
    EXPECT_TRUE(looksLike(wall.at(576, 400), {120, 120, 120}));
    // Nothing beyond it.
    EXPECT_TRUE(looksLike(wall.at(300, 400), {0, 0, 0}));
    EXPECT_TRUE(looksLike(wall.at(700, 400), {0, 0, 0}));
    EXPECT_TRUE(looksLike(wall.at(490, 100), {0, 0, 0}));
}

TEST_F(TwoCameraWall, WithoutAStencilEachSilhouetteIsDrawnAloneAndNothingMore) {
    ofSetStencilFill(false);
    const Frame wall = drawWall({{&left, {&personLeft}}, {&right, {&personRight}}});
    EXPECT_TRUE(looksLike(wall.at(392, 400), {120, 120, 120}));
    EXPECT_TRUE(looksLike(wall.at(490, 400), {183, 183, 183}));  // twice: 120, then 120 of 255 over it
    EXPECT_TRUE(looksLike(wall.at(300, 400), {0, 0, 0}));
    EXPECT_TRUE(looksLike(wall.at(700, 400), {0, 0, 0}));
}

TEST_F(TwoCameraWall, OneCamerasPeopleAloneAreDrawnAsTheirSilhouettesAre) {
    // Every pixel as SilhouettePlayer draws them, under the same placement.
    for (const Shape& shape : shapes()) {
        const Frame united = drawWall({{&left, {&shape.outline}}, {&right, {}}});
        const Frame alone = drawFrame([&] {
            ofFill();  // a silhouette leaves outlining on
            ofSetColor(0, 0, 0);
            ofRect(0, 0, 1024, 768);
            ofPushMatrix();
            ofScale(1024.0f / kSceneWidth, 768.0f / 480, 1);
            left.applyToDrawing();
            drawSilhouette(shape.outline);
            ofPopMatrix();
        });
        EXPECT_TRUE(same(united, alone)) << shape.name;
    }
    // And the stencil is left clear: the next frame's plain silhouette is unchanged by it.
    drawWall({{&left, {&personLeft}}, {&right, {&personRight}}});
    const Frame after = drawFrame([&] { drawSilhouette(spiral(230, 110)); });
    const Frame fresh = drawFrame([&] { drawSilhouette(spiral(230, 110)); });
    EXPECT_TRUE(same(after, fresh));
}

// ---- Background, crossfade, notice ----

// A picture's own texture drawn the way every picture was drawn before: stretched, blended.
class Stretched {
public:
    explicit Stretched(const ofImage& picture) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        GLenum format = picture.type == OF_IMAGE_COLOR_ALPHA ? GL_RGBA : GL_RGB;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), picture.width, picture.height, 0, format,
                     GL_UNSIGNED_BYTE, picture.getPixels());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    ~Stretched() { glDeleteTextures(1, &texture); }

    void draw(int alpha) const { draw(alpha, static_cast<float>(ofGetWidth()), static_cast<float>(ofGetHeight())); }
    void draw(int alpha, float w, float h) const {
        ofEndCircleRun();
        glColor4ub(255, 255, 255, static_cast<GLubyte>(alpha));
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(1, 0);
        glVertex2f(w, 0);
        glTexCoord2f(1, 1);
        glVertex2f(w, h);
        glTexCoord2f(0, 1);
        glVertex2f(0, h);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }

private:
    GLuint texture = 0;
};

// Smooth gradients with hard-edged stripes and dots, so both smooth and sharp sampling show.
ofImage picture(int w, int h, int seed, bool withAlpha = false) {
    int bytes = withAlpha ? 4 : 3;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * bytes);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * bytes];
            bool stripe = ((x / 7 + y / 5 + seed) % 4) == 0;
            p[0] = static_cast<unsigned char>(stripe ? 255 : (x * 255 / w + seed * 40) % 256);
            p[1] = static_cast<unsigned char>(stripe ? 0 : y * 255 / h);
            p[2] = static_cast<unsigned char>(((x * y + seed) % 13) == 0 ? 255 : 40 + seed * 30);
            if (withAlpha) p[3] = static_cast<unsigned char>(x < w / 2 ? 255 : 0);
        }
    ofImage image;
    image.setFromPixels(pixels.data(), w, h, withAlpha ? OF_IMAGE_COLOR_ALPHA : OF_IMAGE_COLOR);
    return image;
}

// A red frame first, so a clear left out where it was needed shows.
void redFrame() {
    drawFrame([] {
        ofSetColor(255, 0, 0);
        ofRect(0, 0, 1024, 768);
    });
}

struct Backgrounds {
    const char* name;
    ofImage current, next;
};

TEST_F(ScenePixels, BackgroundAndCrossfadeAsStretchedAndBlended) {
    const Backgrounds cases[] = {
        {"window-sized", picture(1024, 768, 1), picture(1024, 768, 2)},
        {"larger, other aspect", picture(1920, 1080, 3), picture(1600, 1200, 4)},
        {"smaller, odd sizes", picture(37, 23, 5), picture(301, 199, 6)},
        {"next with transparent half", picture(1024, 768, 7), picture(640, 480, 8, true)},
    };
    for (const Backgrounds& c : cases) {
        std::vector<ofImage> images{c.current, c.next};
        Stretched current(images[0]), next(images[1]);
        for (float alpha : {255.0f, 100.0f, 2.0f}) {
            BackgroundFader fader(&images, 30000);
            fader.fadeAlpha = alpha;
            redFrame();
            Frame drawn = drawFrame([&] { fader.draw(); });
            Frame before = drawFrame([&] {
                current.draw(255);
                next.draw(static_cast<int>(alpha));
            });
            // Scaled once instead of stretched: rounding apart, the same picture.
            bool scaled = images[0].width != 1024 || images[1].width != 1024;
            EXPECT_TRUE(same(drawn, before, scaled ? 2 : 0)) << c.name << ", fade at " << alpha;
        }
    }
}

TEST_F(ScenePixels, ClearLeftOutOnlyWhereAPictureCoversTheWindowOpaquely) {
    ofImage opaque = picture(1024, 768, 1);
    ofImage holed = picture(1024, 768, 2, true);
    Stretched opaqueBefore(opaque), holedBefore(holed);
    struct Case {
        const char* name;
        std::function<void()> now, before;
    };
    const Case cases[] = {
        {"opaque, whole window", [&] { opaque.draw(0, 0, 1024, 768); }, [&] { opaqueBefore.draw(255); }},
        {"translucent colour",
         [&] {
             ofSetColor(255, 255, 255, 128);
             opaque.draw(0, 0, 1024, 768);
         },
         [&] { opaqueBefore.draw(128); }},
        {"transparent pixels", [&] { holed.draw(0, 0, 1024, 768); }, [&] { holedBefore.draw(255); }},
        {"part of the window", [&] { opaque.draw(0, 0, 1024, 767); }, [&] { opaqueBefore.draw(255, 1024, 767); }},
        {"moved by a transform",
         [&] {
             glPushMatrix();
             glTranslatef(5, 0, 0);
             opaque.draw(0, 0, 1024, 768);
             glPopMatrix();
         },
         [&] {
             glPushMatrix();
             glTranslatef(5, 0, 0);
             opaqueBefore.draw(255);
             glPopMatrix();
         }},
        {"something drawn first",
         [&] {
             ofSetColor(0, 0, 255);
             ofRect(10, 10, 5, 5);
             ofSetColor(255, 255, 255);
             opaque.draw(0, 0, 1024, 768);
         },
         [&] { opaqueBefore.draw(255); }},
        {"nothing drawn", [] {}, [] {}},
    };
    for (const Case& c : cases) {
        redFrame();
        Frame drawn = drawFrame([&] {
            ofSetColor(255, 255, 255);
            c.now();
        });
        Frame before = drawFrame([&] {
            ofSetColor(255, 255, 255);
            c.before();
        });
        EXPECT_TRUE(same(drawn, before)) << c.name;
    }
}

TEST_F(ScenePixels, NoticeOverTheBackgroundAsBefore) {
    std::vector<ofImage> images{picture(1024, 768, 1), picture(1024, 768, 2)};
    Stretched shown(images[1]);
    BackgroundFader fader(&images, 30000);
    // The warm-up notice's drawing, at one of its opacities (it pulses with the clock).
    auto notice = [] {
        ofSetColor(255, 255, 255, warmUpAlpha(785));
        ofDrawBitmapString("warming - up, please wait...", ofGetWidth() * 0.5f, ofGetHeight() * 0.5f);
    };
    redFrame();
    Frame drawn = drawFrame([&] {
        fader.draw();
        notice();
    });
    Frame before = drawFrame([&] {
        shown.draw(255);
        notice();
    });
    EXPECT_TRUE(same(drawn, before));
    EXPECT_GT(compare(drawn, drawFrame([&] { fader.draw(); }), 0).pixels, 50);  // the notice is there
}

}  // namespace
