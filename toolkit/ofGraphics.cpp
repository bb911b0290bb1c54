#include "ofGraphics.h"
#include "ofGLTexture.h"
#include "ofGraphicsSetup.h"
#include "ofLog.h"
#include "ofMath.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

// Fixed-function GL on whatever context is current. Discs are one textured quad each (a
// coverage disc in a texture): under a software renderer that is about three times cheaper
// than a triangle fan per disc. Switching texturing on and off around every disc would make
// GL flush each one on its own, which costs as much again, so a run of discs keeps the
// state on until the next other drawing call (ofEndCircleRun). GL is reached only through
// the toolkit, so the toolkit's own flags say what state GL is in.

namespace {
float background[4] = {200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1.0f};
bool fillShapes = true;

// The frame's clear may wait for the first drawing (see ofBeginFrame).
struct FrameState {
    bool clearPending = false;
    float clearColour[4] = {0, 0, 0, 1};
    int width = 0, height = 0;                        // the viewport
    GLfloat modelview[16] = {}, projection[16] = {};  // as the screen set-up left them
};
FrameState frame;

void clearNow(const float colour[4]) {
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    // Depth and stencil share one buffer, so clearing the stencil with them costs nothing more.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void flushPendingClear() {
    if (!frame.clearPending) return;
    frame.clearPending = false;
    clearNow(frame.clearColour);
}

using Vertex = std::array<double, 3>;
std::vector<Vertex> shapeVertices;

GLuint discTexture = 0;
constexpr int discTextureSize = 128;

GLubyte clampComponent(int value) { return static_cast<GLubyte>(value < 0 ? 0 : (value > 255 ? 255 : value)); }

// Alpha only: the fragment takes the current colour, its alpha scaled by how much of the
// texel the disc covers, so edges are smooth at any radius.
void makeDiscTexture() {
    std::vector<GLubyte> coverage(discTextureSize * discTextureSize);
    const float centre = discTextureSize / 2.0f;
    const int samples = 4;
    for (int y = 0; y < discTextureSize; ++y) {
        for (int x = 0; x < discTextureSize; ++x) {
            int inside = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    float dx = x + (sx + 0.5f) / samples - centre;
                    float dy = y + (sy + 0.5f) / samples - centre;
                    if (dx * dx + dy * dy <= centre * centre) ++inside;
                }
            }
            coverage[y * discTextureSize + x] = static_cast<GLubyte>(255 * inside / (samples * samples));
        }
    }
    discTexture = ofUploadTexture(discTextureSize, discTextureSize, ofTexelLayout::Alpha, coverage.data());
}

// Texturing on, the disc texture bound and the alpha test on: a run of discs is going.
bool circleRunOn = false;

void beginCircleRun() {
    flushPendingClear();
    if (circleRunOn) return;
    if (discTexture == 0) makeDiscTexture();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, discTexture);
    // Drop the corners outright, so the quad is a disc even with blending off.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    circleRunOn = true;
}

void drawFilledDisc(float x, float y, float radius) {
    beginCircleRun();
    ofDrawTexturedQuad(x - radius, y - radius, x + radius, y + radius);
}

void drawCircleOutline(float x, float y, float radius) {
    const int segments = radius < 20 ? 20 : static_cast<int>(radius);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < segments; ++i) {
        double angle = 2 * OF_PI * i / segments;
        glVertex2d(x + radius * std::cos(angle), y + radius * std::sin(angle));
    }
    glEnd();
}

// GLU tessellator callbacks. Vertices made at crossings live until the shape is drawn.
std::deque<Vertex> crossingVertices;

void GLAPIENTRY tessBegin(GLenum type) { glBegin(type); }
void GLAPIENTRY tessVertex(void* data) { glVertex3dv(static_cast<const GLdouble*>(data)); }
void GLAPIENTRY tessEnd() { glEnd(); }
void GLAPIENTRY tessCombine(GLdouble coords[3], void* /*neighbours*/[4], GLfloat /*weights*/[4], void** out) {
    crossingVertices.push_back({coords[0], coords[1], coords[2]});
    *out = crossingVertices.back().data();
}

GLUtesselator* tessellator() {
    static GLUtesselator* tess = nullptr;
    if (tess == nullptr) {
        tess = gluNewTess();
        gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(GLAPIENTRY*)()>(&tessBegin));
        gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<void(GLAPIENTRY*)()>(&tessVertex));
        gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(GLAPIENTRY*)()>(&tessEnd));
        gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<void(GLAPIENTRY*)()>(&tessCombine));
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
        gluTessNormal(tess, 0, 0, 1);
    }
    return tess;
}

void tessellatedFill(std::vector<Vertex>& vertices) {
    GLUtesselator* tess = tessellator();
    gluTessBeginPolygon(tess, nullptr);
    gluTessBeginContour(tess);
    for (Vertex& v : vertices) gluTessVertex(tess, v.data(), v.data());
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    crossingVertices.clear();
}

struct Box {
    double minX, minY, maxX, maxY;
};

Box boundsOf(const std::vector<Vertex>& vertices) {
    Box box{vertices[0][0], vertices[0][1], vertices[0][0], vertices[0][1]};
    for (const Vertex& v : vertices) {
        box.minX = std::min(box.minX, v[0]);
        box.maxX = std::max(box.maxX, v[0]);
        box.minY = std::min(box.minY, v[1]);
        box.maxY = std::max(box.maxY, v[1]);
    }
    return box;
}

// Fans from every 24th vertex, then one fan through those vertices: each pixel is covered an
// odd number of times exactly when the odd winding rule puts it inside.
void drawParityFans(const std::vector<Vertex>& vertices) {
    const size_t n = vertices.size();
    constexpr size_t run = 24;
    for (size_t first = 0; first < n; first += run) {
        glBegin(GL_TRIANGLE_FAN);
        for (size_t i = first; i <= first + run && i <= n; ++i) glVertex3dv(vertices[i % n].data());
        glEnd();
    }
    if (n > run) {
        glBegin(GL_TRIANGLE_FAN);
        for (size_t first = 0; first < n; first += run) glVertex3dv(vertices[first].data());
        glEnd();
    }
}

// One unit beyond the box, so no pixel centre on its border is left out.
void drawBox(const Box& box) {
    glBegin(GL_QUADS);
    glVertex2d(box.minX - 1, box.minY - 1);
    glVertex2d(box.maxX + 1, box.minY - 1);
    glVertex2d(box.maxX + 1, box.maxY + 1);
    glVertex2d(box.minX - 1, box.maxY + 1);
    glEnd();
}

// Even-odd fill in the stencil buffer: fans of triangles invert the stencil under them, so a
// pixel is left set exactly when its centre lies inside an odd number of them. One fan from a
// single vertex would do, but its long slivers cost a software renderer far more than their
// area, so the outline is cut into runs of neighbouring vertices, each a small fan of its own
// closed by a chord back to its first vertex, and one coarse fan through the runs' first
// vertices crosses every chord once more: each chord is then covered twice and drops out of
// the parity, which leaves the odd winding rule of the tessellated fill. GL's rasterisation
// rules give a pixel on an edge shared by two triangles to exactly one of them, or to both or
// neither when they lie on one side, which keeps the parity, and so the pixels. One quad over
// the bounding box then colours the set pixels, each once, and zeroes them again, so the
// stencil stays clear from one shape to the next.
void stencilFill(const std::vector<Vertex>& vertices) {
    if (vertices.size() < 3) return;
    const Box box = boundsOf(vertices);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(~0u);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    drawParityFans(vertices);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    drawBox(box);
    glDisable(GL_STENCIL_TEST);
}

// -1 until the first filled shape asks the context.
int stencilFillWanted = -1;

// Between ofBeginShapeUnion and ofEndShapeUnion filled shapes only mark the union's bit.
bool markingUnion = false;
constexpr GLuint kUnionBit = 0x80;  // the union; the lower bits are one shape's parity

// One shape's pixels (odd winding rule, as stencilFill) joined to the union's bit: the fans
// leave the shape's parity in the lowest bit, and a quad over its box moves every set pixel's
// parity into the union's bit, clearing the parity for the next shape.
void markUnion(const std::vector<Vertex>& vertices) {
    if (vertices.size() < 3) return;
    const Box box = boundsOf(vertices);
    glEnable(GL_STENCIL_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilMask(1u);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    drawParityFans(vertices);
    // Where the parity is set, REPLACE writes the reference's union bit (the write mask keeps
    // the parity out of it).
    glStencilMask(kUnionBit);
    glStencilFunc(GL_EQUAL, kUnionBit | 1u, 1u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    drawBox(box);
    glStencilMask(1u);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    drawBox(box);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(~0u);
    glDisable(GL_STENCIL_TEST);
}

bool useStencilFill() {
    if (stencilFillWanted < 0) {
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        stencilFillWanted = bits > 0 ? 1 : 0;
        if (!stencilFillWanted) ofLog(OF_LOG_WARNING, "no stencil buffer: filled shapes are tessellated on the CPU");
    }
    return stencilFillWanted == 1;
}

void fillPolygon(std::vector<Vertex>& vertices) {
    if (markingUnion && useStencilFill()) {
        markUnion(vertices);
    } else if (useStencilFill()) {
        stencilFill(vertices);
    } else {
        tessellatedFill(vertices);
    }
}

bool sameMatrix(GLenum which, const GLfloat saved[16]) {
    GLfloat now[16];
    glGetFloatv(which, now);
    return std::memcmp(now, saved, sizeof now) == 0;
}

// The toolkit's blending, or none: either way an opaque fragment replaces what is there.
bool blendingReplacesOpaque() {
    if (!glIsEnabled(GL_BLEND)) return true;
    GLint equation = 0, factors[4] = {};
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    GLint alphaEquation = 0;
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &alphaEquation);
    glGetIntegerv(GL_BLEND_SRC_RGB, &factors[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &factors[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &factors[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &factors[3]);
    return equation == GL_FUNC_ADD && alphaEquation == GL_FUNC_ADD && factors[0] == GL_SRC_ALPHA &&
           factors[1] == GL_ONE_MINUS_SRC_ALPHA && factors[2] == GL_SRC_ALPHA && factors[3] == GL_ONE_MINUS_SRC_ALPHA;
}

// Every fragment of a quad over the viewport lands: nothing tests or masks fragments away.
bool fragmentsAllLand() {
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    return mask[0] && mask[1] && mask[2] && mask[3] && !glIsEnabled(GL_ALPHA_TEST) && !glIsEnabled(GL_DEPTH_TEST) &&
           !glIsEnabled(GL_STENCIL_TEST) && !glIsEnabled(GL_SCISSOR_TEST) && !glIsEnabled(GL_COLOR_LOGIC_OP);
}

// In the screen set-up as it was made for this frame, the rectangle covers the viewport.
bool coversViewport(float x, float y, float w, float h) {
    return x <= 0 && y <= 0 && x + w >= frame.width && y + h >= frame.height &&
           sameMatrix(GL_MODELVIEW_MATRIX, frame.modelview) && sameMatrix(GL_PROJECTION_MATRIX, frame.projection);
}

// Asked of the window that made the context; none before a window has set one up.
bool (*glContextCheck)() = nullptr;
}  // namespace

void ofEndCircleRunState() {
    if (!circleRunOn) return;
    circleRunOn = false;
    glDisable(GL_ALPHA_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void ofSetGLContextCheck(bool (*isCurrent)()) { glContextCheck = isCurrent; }
bool ofGLContextIsCurrent() { return glContextCheck != nullptr && glContextCheck(); }

bool ofSetStencilFill(bool wanted) {
    stencilFillWanted = -1;
    if (wanted) return useStencilFill();
    stencilFillWanted = 0;
    return false;
}

bool ofBeginPictureDraw(float x, float y, float w, float h, bool pictureOpaque) {
    ofEndCircleRunState();
    bool unblended = false;
    if (pictureOpaque) {
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        unblended = colour[3] >= 1.0f && blendingReplacesOpaque();
    }
    if (frame.clearPending) {
        // Every pixel will be written over whole: the clear would be lost work.
        if (unblended && fragmentsAllLand() && coversViewport(x, y, w, h)) {
            frame.clearPending = false;
        } else {
            flushPendingClear();
        }
    }
    return unblended;
}

void ofEndCircleRun() {
    flushPendingClear();
    ofEndCircleRunState();
}

void ofSetupGraphicDefaults() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_LINE_SMOOTH);
    ofEnableAlphaBlending();
    ofBackground(200, 200, 200);
    ofSetColor(255, 255, 255, 255);
}

void ofClearFrame(int width, int height) {
    ofEndCircleRun();
    frame.width = width;
    frame.height = height < 1 ? 1 : height;
    glViewport(0, 0, frame.width, frame.height);
    clearNow(background);
}

void ofBeginFrame(int width, int height, bool viewportIsWholeWindow) {
    ofEndCircleRun();
    // A new size means new buffers, whose stencil nobody has cleared yet.
    bool sameSize = width == frame.width && (height < 1 ? 1 : height) == frame.height;
    frame.width = width;
    frame.height = height < 1 ? 1 : height;
    glViewport(0, 0, frame.width, frame.height);
    if (viewportIsWholeWindow && sameSize) {
        frame.clearPending = true;
        std::copy(background, background + 4, frame.clearColour);
    } else {
        clearNow(background);
    }
}

void ofSetupScreen(int width, int height) {
    const double halfFov = 30.0 * OF_PI / 180.0;
    double w = width;
    double h = height < 1 ? 1 : height;
    double dist = (h / 2) / std::tan(halfFov);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, w / h, dist / 10, dist * 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(w / 2, h / 2, dist, w / 2, h / 2, 0, 0, 1, 0);
    glScalef(1, -1, 1);
    glTranslatef(0, static_cast<float>(-h), 0);
    glGetFloatv(GL_MODELVIEW_MATRIX, frame.modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, frame.projection);
}

void ofBackground(int r, int g, int b) {
    background[0] = clampComponent(r) / 255.0f;
    background[1] = clampComponent(g) / 255.0f;
    background[2] = clampComponent(b) / 255.0f;
    background[3] = 1.0f;
}

void ofEnableAlphaBlending() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void ofDisableAlphaBlending() { glDisable(GL_BLEND); }

void ofSetColor(int r, int g, int b) { ofSetColor(r, g, b, 255); }

void ofSetColor(int r, int g, int b, int a) {
    glColor4ub(clampComponent(r), clampComponent(g), clampComponent(b), clampComponent(a));
}

void ofFill() { fillShapes = true; }
void ofNoFill() { fillShapes = false; }
bool ofGetFill() { return fillShapes; }

void ofCircle(float x, float y, float radius) {
    if (fillShapes) {
        drawFilledDisc(x, y, radius);
    } else {
        ofEndCircleRun();
        drawCircleOutline(x, y, radius);
    }
}

void ofRect(float x, float y, float width, float height) {
    ofEndCircleRun();
    glBegin(fillShapes ? GL_QUADS : GL_LINE_LOOP);
    glVertex2f(x, y);
    glVertex2f(x + width, y);
    glVertex2f(x + width, y + height);
    glVertex2f(x, y + height);
    glEnd();
}

void ofBeginShape() { shapeVertices.clear(); }

void ofVertex(float x, float y) { shapeVertices.push_back({x, y, 0}); }

void ofEndShape(bool close) {
    if (shapeVertices.empty()) return;
    ofEndCircleRun();
    if (fillShapes) {
        fillPolygon(shapeVertices);
    } else {
        glBegin(close ? GL_LINE_LOOP : GL_LINE_STRIP);
        for (const Vertex& v : shapeVertices) glVertex2d(v[0], v[1]);
        glEnd();
    }
    shapeVertices.clear();
}

// Matrix calls leave texturing alone, so a run of discs goes on through them.
void ofPushMatrix() { glPushMatrix(); }
void ofPopMatrix() { glPopMatrix(); }
void ofTranslate(float x, float y, float z) { glTranslatef(x, y, z); }
void ofRotate(float degrees, float axisX, float axisY, float axisZ) { glRotatef(degrees, axisX, axisY, axisZ); }
void ofScale(float x, float y, float z) { glScalef(x, y, z); }
void ofMultMatrix(const float* matrix) { glMultMatrixf(matrix); }

void ofSetLineWidth(float width) { glLineWidth(width); }

bool ofBeginShapeUnion() {
    ofEndCircleRun();
    markingUnion = useStencilFill();
    return markingUnion;
}

void ofEndShapeUnion(bool inside) {
    markingUnion = false;
    if (!useStencilFill()) return;  // nothing marked: drawing goes everywhere
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0u);
    glStencilFunc(inside ? GL_EQUAL : GL_NOTEQUAL, kUnionBit, kUnionBit);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void ofClearShapeUnion() {
    ofEndCircleRun();
    if (!useStencilFill()) return;
    glDisable(GL_STENCIL_TEST);
    glStencilMask(~0u);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
}
