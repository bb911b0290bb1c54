#include "VirtualRoom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "Choreography.h"
#include "Figure.h"
#include "Geometry.h"
#include "Sensor.h"

namespace scene {
namespace {

constexpr int kPixels = kWidth * kHeight;
constexpr double kFocalPx = 575.0;  // square pixels; gives about 58 by 45 degrees
constexpr float kNothing = 1e9f;    // distance where a ray hits nothing
constexpr float kBackWallZ = 5000, kCeilingY = 1600, kCorridorZ = 9500;
constexpr float kDoorLeft = 1200, kDoorRight = 2100, kDoorTop = 1100;

// Light from the upper left, slightly in front of the scene.
const Vec3 kLight = normalized(Vec3{-0.35f, 0.6f, -0.72f});

[[gnu::always_inline]] inline Rgb shade(Rgb c, Vec3 normal) {
    const float light = 0.45f + 0.55f * std::max(0.0f, dot(normal, kLight));
    return {static_cast<uint8_t>(std::min(255.0f, c.r * light)), static_cast<uint8_t>(std::min(255.0f, c.g * light)),
            static_cast<uint8_t>(std::min(255.0f, c.b * light))};
}

Rgb hex(unsigned rgb) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

const Rgb kOfficeChair{0x1c, 0x1c, 0x20};

// Boxes are furniture; the glass over the picture reads as glass.
Material furniture(const Box& box) { return box.glass ? Material::Glass : Material::Furniture; }

// The unlit room without people: true distance, colour and how well the surface reads
// (surfaceReading()) per pixel, computed once.
// Rays are in the room's space; a wall view's camera is turned by `yaw`, and its depths are
// along its own optical axis (viewZ).
struct Room {
    std::vector<Vec3> dir;                // unit ray per pixel
    std::vector<float> dirX, dirY, dirZ;  // the same, one array per axis for rows of rays at once
    std::vector<float> viewZ;             // the ray's component along the camera's optical axis
    float cosYaw = 1, sinYaw = 0;
    std::vector<float> z;
    std::vector<uint8_t> rgb;
    std::vector<uint16_t> surface;
    std::unique_ptr<const StaticSensor> sensor;  // the sensor's view of the room alone

    explicit Room(double yaw)
        : dir(kPixels),
          dirX(kPixels),
          dirY(kPixels),
          dirZ(kPixels),
          viewZ(kPixels),
          cosYaw(static_cast<float>(std::cos(yaw))),
          sinYaw(static_cast<float>(std::sin(yaw))),
          z(kPixels),
          rgb(kPixels * 3),
          surface(kPixels) {
        const std::vector<Box> boxes = {
            makeBox({-2750, -1000, 4450}, {-1900, -150, 5000}, hex(0x7a5030)),    // cabinet
            makeBox({-600, -1000, 4350}, {900, -600, 5000}, hex(0x4a6a8a)),       // sofa seat
            makeBox({-600, -600, 4800}, {900, -250, 5000}, hex(0x42607e)),        // sofa back
            makeBox({-1500, 100, 4960}, {-300, 800, 5000}, hex(0xc0c8d8), true),  // picture behind glass
            makeBox({2350, -1000, 4500}, {2750, -550, 4900}, hex(0x6a6a5a)),      // side table
            // A dark office chair in front of the picture: it never reads, as real ones do not.
            makeBox({-1480, -560, 4480}, {-1020, -490, 4900}, kOfficeChair),   // seat
            makeBox({-1470, -490, 4840}, {-1030, 0, 4900}, kOfficeChair),      // back
            makeBox({-1280, -940, 4660}, {-1220, -560, 4720}, kOfficeChair),   // column
            makeBox({-1500, -1000, 4460}, {-1000, -940, 4920}, kOfficeChair),  // feet
        };
        Solid pole;
        pole.a = {2550, -550, 4700};
        pole.b = {2550, 500, 4700};
        pole.radius = 25;
        pole.colour = hex(0x303030);
        Solid shadeSolid;
        shadeSolid.kind = Solid::Ellipsoid;
        shadeSolid.a = {2550, 600, 4700};
        shadeSolid.radii = {200, 140, 200};
        shadeSolid.colour = hex(0xf0e0b0);
        const Solid lamp[] = {pole, shadeSolid};

        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const int i = y * kWidth + x;
                const Vec3 local = normalized(Vec3{static_cast<float>((x - kWidth / 2) / kFocalPx),
                                                   static_cast<float>((kHeight / 2 - y) / kFocalPx), 1.0f});
                const Vec3 d = yaw == 0 ? local : toRoom(local);
                dir[i] = d;
                viewZ[i] = local.z;
                dirX[i] = d.x;
                dirY[i] = d.y;
                dirZ[i] = d.z;
                Vec3 normal;
                Rgb colour;
                Material material = Material::Plain;
                const float t = traceRoom(d, boxes, lamp, normal, colour, material);
                z[i] = t * local.z;
                surface[i] = surfaceReading(colour, material, dot(normal, d));
                const Rgb lit = shade(colour, normal);
                rgb[3 * i] = lit.r;
                rgb[3 * i + 1] = lit.g;
                rgb[3 * i + 2] = lit.b;
            }
        }
        sensor = std::make_unique<const StaticSensor>(z.data());
    }

    // Camera space to the room's and back: a turn about the vertical through the camera.
    Vec3 toRoom(Vec3 v) const { return {cosYaw * v.x + sinYaw * v.z, v.y, -sinYaw * v.x + cosYaw * v.z}; }
    Vec3 toView(Vec3 v) const { return {cosYaw * v.x - sinYaw * v.z, v.y, sinYaw * v.x + cosYaw * v.z}; }
    bool turned() const { return sinYaw != 0; }

    static float traceRoom(Vec3 d, const std::vector<Box>& boxes, const Solid* lamp, Vec3& normal, Rgb& colour,
                           Material& material) {
        float best = kNothing;
        auto consider = [&](float t, Vec3 n, Rgb c, Material m = Material::Plain) {
            if (t > 0 && t < best) {
                best = t;
                normal = n;
                colour = c;
                material = m;
            }
        };
        if (d.y < 0) {
            const float t = -kCameraHeightMm / d.y;
            const Vec3 p = d * t;
            const bool seam = std::fmod(std::fabs(p.x) + 10000, 180) < 8;  // floor boards
            consider(t, {0, 1, 0}, seam ? hex(0x6a4a2c) : hex(0x9a7048));
        }
        if (d.y > 0) consider(kCeilingY / d.y, {0, -1, 0}, hex(0xe8e8e4));
        const float tWall = kBackWallZ / d.z;
        const Vec3 w = d * tWall;
        const bool inDoor = w.x > kDoorLeft && w.x < kDoorRight && w.y < kDoorTop;
        if (!inDoor) {
            const bool skirting = w.y < -kCameraHeightMm + 100;
            consider(tWall, {0, 0, -1}, skirting ? hex(0xf4f4f0) : hex(0xd8cdb8));
        } else {
            consider(kCorridorZ / d.z, {0, 0, -1}, hex(0x505050));
        }
        for (const Box& box : boxes) {
            Vec3 n;
            consider(intersect(box, d, n), n, box.colour, furniture(box));
        }
        for (int k = 0; k < 2; ++k) {
            Vec3 n;
            consider(intersect(lamp[k], d, n), n, lamp[k].colour, Material::Furniture);
        }
        return best;
    }
};

// One per wall view, made on first use. Never destroyed: a camera thread may still be rendering
// while the process exits.
const Room& room(WallView view) {
    static std::mutex lock;
    static std::array<const Room*, kWallViewSlots>* rooms = new std::array<const Room*, kWallViewSlots>{};
    std::lock_guard<std::mutex> guard(lock);
    const Room*& made = rooms->at(static_cast<size_t>(wallViewSlot(view)));
    if (!made) made = new Room(wallYaw(view));
    return *made;
}

// Pixel rectangle [x0, x1) x [y0, y1) that may show a solid; empty when it is behind the camera.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The bounds of the room-space box lo-hi as the camera sees them: its corners turned into the
// camera's space.
void boundsInView(const Room& room, Vec3& lo, Vec3& hi) {
    if (!room.turned()) return;
    const Vec3 a = lo, b = hi;
    lo = {1e9f, 1e9f, 1e9f};
    hi = {-1e9f, -1e9f, -1e9f};
    for (int k = 0; k < 8; ++k) {
        const Vec3 p = room.toView({k & 1 ? b.x : a.x, k & 2 ? b.y : a.y, k & 4 ? b.z : a.z});
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

PixelRect project(const Room& room, const Solid& s) {
    Vec3 lo, hi;
    bounds(s, lo, hi);
    boundsInView(room, lo, hi);
    if (lo.z < 100) return {};  // too near to matter; the sensor sees nothing there anyway
    float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
    for (float z : {lo.z, hi.z}) {
        for (float x : {lo.x, hi.x}) {
            const float u = static_cast<float>(kWidth / 2 + kFocalPx * x / z);
            u0 = std::min(u0, u);
            u1 = std::max(u1, u);
        }
        for (float y : {lo.y, hi.y}) {
            const float v = static_cast<float>(kHeight / 2 - kFocalPx * y / z);
            v0 = std::min(v0, v);
            v1 = std::max(v1, v);
        }
    }
    PixelRect r;
    r.x0 = std::clamp(static_cast<int>(std::floor(u0)), 0, kWidth);
    r.x1 = std::clamp(static_cast<int>(std::ceil(u1)) + 1, 0, kWidth);
    r.y0 = std::clamp(static_cast<int>(std::floor(v0)), 0, kHeight);
    r.y1 = std::clamp(static_cast<int>(std::ceil(v1)) + 1, 0, kHeight);
    return r;
}

// Ray-casts one solid over the pixels it may cover, keeping the nearest surface per pixel.
// `surface` and `rgb` may be null where only the true scene matters.
// The distances come a row at a time; the normal only where the solid is the nearest so far.
template <class Prepared>
void drawSolid(const Room& all, const Prepared& solid, const PixelRect& r, Rgb colour, Material material,
               uint8_t person, float* z, uint8_t* id, uint16_t* surface, uint8_t* rgb) {
    const Vec3* dirs = all.dir.data();
    float distance[kWidth];
    for (int y = r.y0; y < r.y1; ++y) {
        const int row = y * kWidth + r.x0;
        solid.distances(&all.dirX[row], &all.dirY[row], &all.dirZ[row], r.x1 - r.x0, distance);
        for (int x = r.x0; x < r.x1; ++x) {
            const int i = y * kWidth + x;
            const float t = distance[x - r.x0];
            if (t <= 0) continue;
            const float depth = t * all.viewZ[i];
            if (depth >= z[i]) continue;
            z[i] = depth;
            id[i] = person;
            if (!surface && !rgb) continue;
            Vec3 normal;
            solid.hit(dirs[i], normal);
            if (surface) surface[i] = surfaceReading(colour, material, dot(normal, dirs[i]));
            if (rgb) {
                const Rgb lit = shade(colour, normal);
                rgb[3 * i] = lit.r;
                rgb[3 * i + 1] = lit.g;
                rgb[3 * i + 2] = lit.b;
            }
        }
    }
}

// Draws solids into a depth buffer with ids only.
void drawSolids(const Room& all, const Solid* solids, int count, uint8_t person, float* z, uint8_t* id) {
    for (int k = 0; k < count; ++k) {
        const Solid& s = solids[k];
        const PixelRect r = project(all, s);
        if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
        if (s.kind == Solid::Capsule) {
            drawSolid(all, PreparedCapsule(s), r, s.colour, Material::Plain, person, z, id, nullptr, nullptr);
        } else {
            drawSolid(all, PreparedEllipsoid(s), r, s.colour, Material::Plain, person, z, id, nullptr, nullptr);
        }
    }
}

// A box ready for drawSolid: the slab test per ray.
struct PreparedBox {
    const Box& box;
    float hit(Vec3 dir, Vec3& normal) const { return intersect(box, dir, normal); }
    void distances(const float* x, const float* y, const float* z, int count, float* t) const {
        for (int k = 0; k < count; ++k) {
            Vec3 normal;
            t[k] = hit({x[k], y[k], z[k]}, normal);
        }
    }
};

PixelRect project(const Room& room, const Box& box) {
    Solid hull;  // a capsule around the box's (turned) corners bounds its picture
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    const float c = std::cos(box.yaw), s = std::sin(box.yaw);
    for (int k = 0; k < 8; ++k) {
        Vec3 p{k & 1 ? box.hi.x : box.lo.x, k & 2 ? box.hi.y : box.lo.y, k & 4 ? box.hi.z : box.lo.z};
        if (box.yaw != 0) {
            const Vec3 q = p - box.pivot;
            p = Vec3{c * q.x + s * q.z, q.y, -s * q.x + c * q.z} + box.pivot;
        }
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    hull.a = lo;
    hull.b = hi;
    return project(room, hull);
}

// A solid or box a frame draws over the static room.
struct Surface {
    Solid solid;
    const Box* box = nullptr;  // a box instead of the solid
    uint8_t person = 0;
    PixelRect rect;
};

template <class F>
void withPrepared(const Surface& s, F&& f) {
    if (s.box) {
        f(PreparedBox{*s.box}, s.box->colour, furniture(*s.box));
    } else if (s.solid.kind == Solid::Capsule) {
        f(PreparedCapsule(s.solid), s.solid.colour, Material::Plain);
    } else {
        f(PreparedEllipsoid(s.solid), s.solid.colour, Material::Plain);
    }
}

int wrap(int frameIndex, int loop) {
    const int f = frameIndex % loop;
    return f < 0 ? f + loop : f;
}

// A rendering thread's true scene. Between frames it holds the static room but for the spans
// of each row the last frame drew over, so a frame puts back only those.
struct Scratch {
    explicit Scratch(const Room& room) : z(room.z), surface(room.surface) {}
    std::vector<float> z;
    std::vector<uint8_t> id = std::vector<uint8_t>(kPixels);
    std::vector<uint16_t> surface;
    std::array<Span, kHeight> changed{};
    std::vector<uint16_t> depth = std::vector<uint16_t>(kPixels);
    std::vector<Box> props;
    std::vector<Surface> drawn;
};

// One per wall view the thread renders.
Scratch& scratch(WallView view) {
    static thread_local std::array<std::unique_ptr<Scratch>, kWallViewSlots> scratches;
    std::unique_ptr<Scratch>& s = scratches[static_cast<size_t>(wallViewSlot(view))];
    if (!s) s = std::make_unique<Scratch>(room(view));
    return *s;
}

}  // namespace

VirtualRoom::VirtualRoom(unsigned seed, Script script, WallView view)
    : seed_(seed), script_(script), view_(isWallView(view) ? view : WallView{}) {
    room(view_);
}

const choreography::Scene& VirtualRoom::stage() const {
    if (view_.count > 1 && script_ == Script::People) return choreography::wallScene(view_.count);
    return choreography::scene(script_);
}

int VirtualRoom::loopFrames() const { return static_cast<int>(stage().seconds * kFps); }

int VirtualRoom::mirrorChangeFrame() const {
    const double at = stage().mirrorAt;
    return at < 0 ? -1 : static_cast<int>(at * kFps);
}

const char* scriptName(Script script) {
    switch (script) {
    case Script::People: return "people";
    case Script::EmptyRoom: return "empty";
    case Script::StandingStill: return "standing";
    case Script::SittingDown: return "sitting";
    case Script::SideBySide: return "side-by-side";
    case Script::ObjectAppears: return "object-appears";
    case Script::DoorOpens: return "door";
    case Script::PresentFromStart: return "present-from-start";
    case Script::MirrorChange: return "mirror";
    case Script::StillFromStart: return "still-from-start";
    case Script::TurningClose: return "turning-close";
    case Script::TallThings: return "tall-things";
    case Script::Office: return "office";
    case Script::FarEntry: return "far-entry";
    case Script::Group: return "group";
    case Script::Children: return "children";
    case Script::SeatedFromStart: return "seated-from-start";
    case Script::WalksAway: return "walks-away";
    }
    return "?";
}

double VirtualRoom::focalLengthPixels() { return kFocalPx; }
double VirtualRoom::horizontalFov() { return 2 * std::atan(kWidth / 2 / kFocalPx); }
double VirtualRoom::verticalFov() { return 2 * std::atan(kHeight / 2 / kFocalPx); }

// Puts the static room back where the last frame drew.
static void clearChanges(const Room& r, Scratch& s) {
    for (int y = 0; y < kHeight; ++y) {
        Span& span = s.changed[y];
        if (span.x0 >= span.x1) continue;
        const int from = y * kWidth + span.x0, n = span.x1 - span.x0;
        std::memcpy(&s.z[from], &r.z[from], n * sizeof(float));
        std::memcpy(&s.surface[from], &r.surface[from], n * sizeof(uint16_t));
        std::memset(&s.id[from], 0, n);
        span = {};
    }
}

// The true scene at a frame in the scratch: distance, the person seen per pixel, with
// `withSurface` how well the surface reads, and the colour when rgb is not null.
static void rasterise(const choreography::Scene& scene, const Room& all, int frame, Scratch& s, bool withSurface,
                      uint8_t* rgb) {
    clearChanges(all, s);
    if (rgb) std::memcpy(rgb, all.rgb.data(), all.rgb.size());
    const double seconds = static_cast<double>(frame) / kFps;
    s.drawn.clear();
    if (!scene.props.empty()) {
        choreography::propsAt(scene, seconds, s.props);
        for (const Box& box : s.props) {
            Surface surface;
            surface.box = &box;
            surface.rect = project(all, box);
            s.drawn.push_back(surface);
        }
    }
    std::array<Solid, kSolidsPerFigure> solids;
    for (int person = 1; person <= static_cast<int>(scene.cast.size()); ++person) {
        const std::optional<Pose> pose = choreography::poseAt(scene, person, seconds);
        if (!pose) continue;
        buildFigure(scene.cast[person - 1].build, *pose, solids.data());
        for (const Solid& solid : solids) {
            Surface surface;
            surface.solid = solid;
            surface.person = static_cast<uint8_t>(person);
            surface.rect = project(all, solid);
            s.drawn.push_back(surface);
        }
    }
    for (size_t k = 0; k < s.drawn.size(); ++k) {
        const Surface& surface = s.drawn[k];
        const PixelRect& r = surface.rect;
        if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
        for (int y = r.y0; y < r.y1; ++y) {
            Span& span = s.changed[y];
            span = span.x0 < span.x1 ? Span{std::min(span.x0, r.x0), std::max(span.x1, r.x1)} : Span{r.x0, r.x1};
        }
        withPrepared(surface, [&](const auto& prepared, Rgb colour, Material material) {
            drawSolid(all, prepared, r, colour, material, surface.person, s.z.data(), s.id.data(),
                      withSurface ? s.surface.data() : nullptr, rgb);
        });
    }
}

void VirtualRoom::render(int frameIndex, uint16_t* depth, uint8_t* rgb, uint8_t* truth) const {
    const Room& all = room(view_);
    Scratch& s = scratch(view_);
    const bool sensed = depth || truth;
    rasterise(stage(), all, wrap(frameIndex, loopFrames()), s, sensed, rgb);
    if (!sensed) return;
    uint16_t* d = depth ? depth : s.depth.data();
    // Noise follows the unwrapped index, so long runs over the loop never repeat exactly.
    all.sensor->sense(s.z.data(), s.surface.data(), s.changed.data(), d, frameIndex, seed_);
    if (truth) {
        for (int i = 0; i < kPixels; ++i) truth[i] = d[i] ? s.id[i] : 0;
    }
}

std::vector<VirtualRoom::PersonView> VirtualRoom::people(int frameIndex) const {
    std::vector<PersonView> views;
    const choreography::Scene& scene = stage();
    if (scene.cast.empty()) return views;
    const int frame = wrap(frameIndex, loopFrames());
    const Room& all = room(view_);
    Scratch& s = scratch(view_);
    rasterise(scene, all, frame, s, false, nullptr);
    std::array<int, 256> visible{};
    for (int i = 0; i < kPixels; ++i) ++visible[s.id[i]];

    // Each person alone: how much of them the picture would show with nothing in front.
    std::vector<float> aloneZ(kPixels);
    std::vector<uint8_t> aloneId(kPixels);
    std::array<Solid, kSolidsPerFigure> solids;
    for (int person = 1; person <= static_cast<int>(scene.cast.size()); ++person) {
        PersonView view{person, false, false, false};
        const std::optional<Pose> pose = choreography::poseAt(scene, person, static_cast<double>(frame) / kFps);
        if (pose) {
            const choreography::Key& first = scene.cast[person - 1].keys.front();
            if (first.t <= 0) {
                // Moved 5 cm from where the loop began (sway aside) at any time up to now?
                bool moved = false;
                for (int f = 0; f <= frame && !moved; ++f) {
                    const std::optional<Pose> p = choreography::poseAt(scene, person, static_cast<double>(f) / kFps);
                    moved = !p || std::hypot(p->x - first.x, p->z - first.z) > 50;
                }
                view.stillSinceStart = !moved;
            }
            buildFigure(scene.cast[person - 1].build, *pose, solids.data());
            PixelRect area{kWidth, kHeight, 0, 0};
            for (const Solid& solid : solids) {
                const PixelRect r = project(all, solid);
                if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
                area = {std::min(area.x0, r.x0), std::min(area.y0, r.y0), std::max(area.x1, r.x1),
                        std::max(area.y1, r.y1)};
            }
            for (int y = area.y0; y < area.y1; ++y) {
                std::fill(aloneZ.data() + y * kWidth + area.x0, aloneZ.data() + y * kWidth + area.x1, kNothing);
                std::fill(aloneId.data() + y * kWidth + area.x0, aloneId.data() + y * kWidth + area.x1, 0);
            }
            drawSolids(all, solids.data(), kSolidsPerFigure, 1, aloneZ.data(), aloneId.data());
            int alone = 0;
            bool touchesBorder = false;
            for (int y = area.y0; y < area.y1; ++y) {
                for (int x = area.x0; x < area.x1; ++x) {
                    if (!aloneId[y * kWidth + x]) continue;
                    ++alone;
                    touchesBorder |= x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1;
                }
            }
            view.present = alone > 0;
            view.whollyVisible = view.present && !touchesBorder && visible[person] == alone;
            view.inView = view.whollyVisible || (scene.closeUp && view.present && visible[person] == alone);
        }
        views.push_back(view);
    }
    return views;
}

}  // namespace scene
