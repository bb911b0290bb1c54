/*
 * Draws six-fold snowflakes from designs that describe a single arm. Strokes and plates are given
 * in units of the flake's radius with the arm along the x axis, and paintFlake folds each pixel
 * into the half sector beside that arm, so one branch appears twelve times. Distances to the
 * folded shapes give a sharp body and a soft glow, which are then combined into colour and
 * straight alpha. The designs are built once, on first use.
 */
#include "Flakes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDeg = 3.14159265f / 180;

// A branch leaving the arm at `at` under 60 degrees (mirrored by the fold).
Stroke branch(float at, float length, float width0, float width1) {
    return {at, 0, at + length * std::cos(60 * kDeg), length * std::sin(60 * kDeg), width0, width1};
}

Stroke arm(float length, float width0, float width1) { return {0, 0, length, 0, width0, width1}; }

// Twigs parallel to the arm, growing out of a branch: a fern-like dendrite.
void addTwigs(std::vector<Stroke>& strokes, float at, float branchLength, int count, float twigLength, float width) {
    for (int i = 1; i <= count; ++i) {
        // Dividing by count + 1 keeps twigs off the branch's root and tip: two twigs on a branch
        // of 0.3 sit at 0.1 and 0.2. Their lengths shrink outwards, to 5/6 and then 2/3 of
        // twigLength.
        float s = branchLength * i / (count + 1);
        float x = at + s * std::cos(60 * kDeg), y = s * std::sin(60 * kDeg);
        float len = twigLength * (1 - 0.5f * i / (count + 1));
        strokes.push_back({x, y, x + len, y, width, width * 0.6f});
    }
}

std::vector<FlakeDesign> makeDesigns() {
    std::vector<FlakeDesign> designs;
    {
        FlakeDesign d{"stellar_dendrite", {arm(0.95f, 3.2f, 1.4f)}, {{0, 0.12f, 0.6f, 1.2f}}, {0.62f, 0.8f, 1.0f}};
        const float at[] = {0.28f, 0.44f, 0.6f, 0.76f};
        const float len[] = {0.2f, 0.3f, 0.24f, 0.13f};
        for (int i = 0; i < 4; ++i) {
            d.strokes.push_back(branch(at[i], len[i], 2.2f, 1.0f));
            // Leaves the outermost branch, 0.13 long, without twigs.
            if (len[i] > 0.18f) addTwigs(d.strokes, at[i], len[i], 2, len[i] * 0.35f, 1.2f);
        }
        designs.push_back(d);
    }
    {
        FlakeDesign d{"fern", {arm(0.96f, 2.2f, 1.0f)}, {}, {0.7f, 0.85f, 1.0f}};
        // Gives twelve branches, from 0.14 to 0.855 along the arm. The sine makes their length
        // swell from about 0.08 to 0.23 near the middle and drop to 0.13 at the last one.
        for (float t = 0.14f; t < 0.9f; t += 0.065f) d.strokes.push_back(branch(t, 0.06f + 0.17f * std::sin((t - 0.1f) * 3.6f), 1.5f, 0.8f));
        designs.push_back(d);
    }
    {
        // The second stroke ends at about (0.465, 0.268), which is 30 degrees off the arm. That is
        // the edge of the folded half sector, so it shows as a single line midway between two
        // arms.
        FlakeDesign d{"sectored_plate", {arm(0.78f, 2.4f, 1.6f), {0, 0, 0.62f * 0.866f * 0.866f, 0.62f * 0.866f * 0.5f, 1.2f, 1.0f}},
                      {{0, 0.82f, 0.3f, 2.0f}, {0, 0.55f, 0.0f, 1.1f}, {0, 0.2f, 0.25f, 1.0f}}, {0.6f, 0.78f, 1.0f}};
        designs.push_back(d);
    }
    {
        FlakeDesign d{"stellar_plate", {arm(0.82f, 3.0f, 2.4f), branch(0.5f, 0.14f, 1.8f, 1.2f)},
                      {{0, 0.3f, 0.35f, 1.6f}, {0.78f, 0.17f, 0.45f, 1.4f}}, {0.66f, 0.82f, 1.0f}};
        designs.push_back(d);
    }
    {
        FlakeDesign d{"star", {arm(0.95f, 6.0f, 1.0f), branch(0.66f, 0.14f, 2.0f, 0.9f), branch(0.8f, 0.08f, 1.6f, 0.8f)},
                      {{0, 0.32f, 0.0f, 1.5f}}, {0.72f, 0.86f, 1.0f}};
        designs.push_back(d);
    }
    {
        FlakeDesign d{"plate_star", {arm(0.94f, 2.6f, 1.2f), branch(0.72f, 0.16f, 1.8f, 0.9f)},
                      {{0, 0.5f, 0.28f, 1.8f}, {0, 0.3f, 0.0f, 1.0f}}, {0.58f, 0.76f, 1.0f}};
        designs.push_back(d);
    }
    {
        FlakeDesign d{"broad_branch", {arm(0.92f, 3.4f, 1.4f), branch(0.38f, 0.36f, 4.0f, 1.6f), branch(0.7f, 0.18f, 3.0f, 1.2f)},
                      {{0, 0.16f, 0.7f, 0.0f}}, {0.68f, 0.84f, 1.0f}};
        designs.push_back(d);
    }
    return designs;
}

float segmentDistance(float px, float py, const Stroke& s, float* along) {
    float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    // Position of the nearest point along the stroke, 0 at the start and 1 at the end; the caller
    // uses it to taper the width. A stroke must have some length, or this divides by zero.
    float t = std::clamp(((px - s.x0) * dx + (py - s.y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    *along = t;
    float ex = px - (s.x0 + t * dx), ey = py - (s.y0 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Signed distance to a hexagon with corners on the x axis; negative inside.
float hexagonDistance(float px, float py, float circumradius) {
    const float kx = -0.866025404f, ky = 0.5f, kz = 0.577350269f;
    float r = circumradius * 0.866025404f;
    // Rotate by 90 degrees so the formula's flat top becomes corners on the x axis.
    float x = std::fabs(py), y = std::fabs(px);
    float d = 2 * std::min(kx * x + ky * y, 0.0f);
    x -= d * kx;
    y -= d * ky;
    // kz * r is half a side, so beyond a side's ends the distance is measured to the corner.
    x -= std::clamp(x, -kz * r, kz * r);
    y -= r;
    return std::sqrt(x * x + y * y) * (y > 0 ? 1 : -1);
}

}  // namespace

const std::vector<FlakeDesign>& flakeDesigns() {
    static const std::vector<FlakeDesign> designs = makeDesigns();
    return designs;
}

Canvas paintFlake(const FlakeDesign& design, int size) {
    Canvas canvas(size, size);
    // Widths in the designs are pixels of a 128-pixel flake: a width of 3.2 becomes 6.4 at size
    // 256.
    float scale = size / 128.0f;
    float radius = size * 0.46f;
    float centre = size * 0.5f;
    const Rgb core{0.97f, 0.99f, 1.0f};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = x + 0.5f - centre, dy = y + 0.5f - centre;
            float r = std::sqrt(dx * dx + dy * dy);
            // atan2 can be negative and fmod keeps the sign, hence the added 360. An angle of -70
            // becomes 290, then 50, and the mirroring below makes it 10.
            float angle = std::fmod(std::atan2(dy, dx) / kDeg + 360.0f, 60.0f);
            if (angle > 30) angle = 60 - angle;
            float px = r * std::cos(angle * kDeg) / radius, py = r * std::sin(angle * kDeg) / radius;

            float stroke = 0, nearest = 1e9f;
            for (const Stroke& s : design.strokes) {
                float along = 0;
                float d = segmentDistance(px, py, s, &along) * radius;
                float half = 0.5f * scale * (s.width0 + (s.width1 - s.width0) * along);
                // A ramp one pixel wide smooths the edge: 0.5 exactly on it, 1 from half a pixel
                // inside. Taking the maximum rather than the sum keeps crossings from getting
                // brighter than a single stroke.
                stroke = std::max(stroke, clamp01(half - d + 0.5f));
                nearest = std::min(nearest, std::max(0.0f, d - half));
            }
            float fill = 0;
            for (const Plate& p : design.plates) {
                // The fold repeats a plate placed out on the arm six times; one with centre 0
                // remains a single hexagon.
                float d = hexagonDistance(px - p.centre, py, p.radius) * radius;
                fill = std::max(fill, p.fill * clamp01(0.5f - d));
                if (p.outline > 0) {
                    float half = 0.5f * p.outline * scale;
                    stroke = std::max(stroke, clamp01(half - std::fabs(d) + 0.5f));
                    nearest = std::min(nearest, std::max(0.0f, std::fabs(d) - half));
                }
                // Inside a plate the glow has its full strength and shows through the partly
                // transparent fill.
                if (d < 0) nearest = 0;
            }
            // Facets: the inside of a plate is a little brighter toward the arms.
            fill *= 0.8f + 0.2f * (1 - angle / 30);
            // The glow fades out between 0.9 and 1.08 radii. The canvas edge lies at 0.5 / 0.46,
            // about 1.087 radii, so no square border shows.
            float glow = 0.42f * std::exp(-nearest / (3.2f * scale)) * (1 - smoothstep(0.9f, 1.08f, r / radius));
            float body = std::max(stroke, fill);
            // Places the body over the glow: a body of 0.5 and a glow of 0.4 give 0.7.
            float alpha = body + glow * (1 - body);
            if (alpha <= 0.002f) {
                // Clear, but with the glow's colour: texture filtering blends neighbouring
                // pixels, and black here would darken the fringe of the glow.
                canvas.set(x, y, design.tint, 0);
                continue;
            }
            // The colour is weighted by the body's share of alpha, 0.5 / 0.7 in that case, because
            // alpha is stored separately and not multiplied in. The test above keeps the divisor
            // away from zero.
            Rgb colour = mix(design.tint, core, body / alpha);
            // A slightly cooler rim toward the outside.
            colour = mix(colour, colour * design.tint, 0.25f * smoothstep(0.4f, 1.0f, r / radius));
            canvas.set(x, y, colour, alpha);
        }
    }
    return canvas;
}
