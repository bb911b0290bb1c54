/*
 * Paints the layers of a winter picture into one linear-light Canvas, each over what earlier calls
 * left there, so the calls run from far to near. paintSky sets every pixel and has to come first.
 * paintRidge returns its top line by column, and paintPines and paintLights look up their footing
 * in such a vector, which needs an entry for each canvas column. paintFrozenLake reads back the
 * picture above the shore, so whatever it should mirror must be painted before it.
 */
#include "Landscape.h"

#include <algorithm>
#include <cmath>

// A plain power of 2.2 approximates the sRGB curve: 128 becomes (128 / 255)^2.2, about 0.22.
Rgb srgb(int r, int g, int b) {
    auto lin = [](int v) { return std::pow(v / 255.0f, 2.2f); };
    return {lin(r), lin(g), lin(b)};
}

// Needs at least one stop, sorted by rising `at`. Rows beyond the last stop keep its colour,
// because each stop passed leaves its colour behind.
void paintSky(Canvas& canvas, const std::vector<GradientStop>& stops) {
    for (int y = 0; y < canvas.height(); ++y) {
        float t = (y + 0.5f) / canvas.height();
        Rgb colour = stops.front().colour;
        for (size_t i = 1; i < stops.size(); ++i) {
            if (t <= stops[i].at) {
                float u = smoothstep(stops[i - 1].at, stops[i].at, t);
                colour = mix(stops[i - 1].colour, stops[i].colour, u);
                break;
            }
            colour = stops[i].colour;
        }
        for (int x = 0; x < canvas.width(); ++x) canvas.set(x, y, colour);
    }
}

// Each star takes four draws from `rng` whatever its brightness, so changing `count` or the draws
// shifts everything painted later with the same generator.
void paintStars(Canvas& canvas, std::mt19937& rng, int count, float horizonY, float brightness) {
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < count; ++i) {
        float x = unit(rng) * canvas.width();
        float y = std::pow(unit(rng), 1.4f) * horizonY;   // more stars high up
        float fadeNearHorizon = 1 - smoothstep(horizonY * 0.7f, horizonY, y);
        // Few bright stars, many faint ones.
        float magnitude = std::pow(unit(rng), 6.0f);
        float tint = unit(rng);
        Rgb colour = tint < 0.2f ? Rgb{1.0f, 0.85f, 0.7f} : (tint < 0.6f ? Rgb{0.8f, 0.88f, 1.0f} : Rgb{1, 1, 1});
        // A draw of 0.5 has magnitude 0.016 after the sixth power and a factor near 0.08, against
        // 1.26 for a draw of 1.
        float power = brightness * fadeNearHorizon * (0.06f + 1.2f * magnitude);
        canvas.glow(x, y, 0.5f + 0.35f * magnitude, colour * power);
        if (magnitude > 0.6f) canvas.glow(x, y, 2.5f + 2.0f * magnitude, colour * (power * 0.025f));
    }
}

// Works only in a box reaching nine radii from the centre, clipped to the canvas. The halo is
// added first and the disc blended over it; `radius` must be above zero because it divides.
void paintMoon(Canvas& canvas, const Moon& moon, const Noise& noise) {
    float haloReach = moon.radius * 9;
    for (int y = std::max(0, int(moon.y - haloReach)); y < std::min(canvas.height(), int(moon.y + haloReach)); ++y) {
        for (int x = std::max(0, int(moon.x - haloReach)); x < std::min(canvas.width(), int(moon.x + haloReach)); ++x) {
            float dx = x + 0.5f - moon.x, dy = y + 0.5f - moon.y;
            float d = std::sqrt(dx * dx + dy * dy);
            float litFraction = 1 - moon.phase * 0.8f;
            // Halo: a tight bright ring and a wide faint one.
            float outside = std::max(0.0f, d - moon.radius);
            float halo = 0.22f * std::exp(-outside / (moon.radius * 0.6f)) + 0.06f * std::exp(-outside / (moon.radius * 3.5f));
            // The exponentials never reach zero, so this fade ends the halo inside the box;
            // without it the box's straight edges could show in the sky.
            halo *= 1 - smoothstep(haloReach * 0.6f, haloReach * 0.98f, d);
            canvas.add(x, y, moon.light * (halo * litFraction));
            float coverage = clamp01(moon.radius - d + 0.5f);
            if (coverage <= 0) continue;
            // The shadow disc, offset toward the upper right, cuts the crescent.
            float sx = dx - moon.phase * moon.radius * 1.1f, sy = dy + moon.phase * moon.radius * -0.45f;
            // At phase 0 the shadow disc would lie right on the moon and hide it, hence the
            // separate case for a full moon.
            float shadow = moon.phase > 0 ? clamp01(moon.radius * 1.02f - std::sqrt(sx * sx + sy * sy) + 0.8f) : 0;
            float nx = dx / moon.radius, ny = dy / moon.radius;
            // Height of a unit sphere here, 1 in the middle and 0 at the rim. Soft rim pixels lie
            // just outside it, so the root is guarded against a negative value.
            float limb = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
            float maria = 0.82f + 0.18f * noise.fbm(nx * 2.2f + 5, ny * 2.2f + 9, 5);
            Rgb surface = moon.light * ((0.75f + 0.25f * limb) * maria);
            canvas.blend(x, y, surface, coverage * (1 - shadow));
        }
    }
}

void paintAurora(Canvas& canvas, const Aurora& aurora, const Noise& noise) {
    for (int x = 0; x < canvas.width(); ++x) {
        float fx = static_cast<float>(x);
        float edge = aurora.baseY + aurora.waviness * noise.fbm(fx * 0.0021f, 4) + 0.15f * aurora.waviness * noise.at(fx * 0.02f);
        float reach = aurora.height * (0.7f + 0.5f * (noise.fbm(fx * 0.004f + 40, 3) + 0.5f));
        // Rays: fine vertical streaks that wander slowly along the curtain.
        float rays = 0.45f + 0.55f * clamp01(0.5f + 0.9f * noise.fbm(fx * 0.045f + 7, 3));
        float curtain = smoothstep(-0.25f, 0.35f, noise.fbm(fx * 0.0016f + 90, 3));
        for (int y = 0; y < std::min(canvas.height(), int(edge + 40)); ++y) {
            float above = edge - y;
            // Both branches give 0.35 at the edge itself, so no seam shows there.
            float intensity = above >= 0 ? std::exp(-above / reach) * (0.35f + 0.65f * smoothstep(0, 30, above))
                                         : 0.35f * std::exp(above / 12.0f);
            if (intensity < 0.003f) continue;
            float t = clamp01(above / (reach * 1.6f));
            Rgb colour = mix(aurora.low, aurora.high, t);
            canvas.add(x, y, colour * (aurora.strength * intensity * rays * curtain));
        }
    }
}

// Covers the canvas from its line down to the bottom, so farther ridges must be painted before
// nearer ones.
std::vector<float> paintRidge(Canvas& canvas, const Ridge& ridge) {
    Noise noise(ridge.seed);
    Noise grain(ridge.seed * 7 + 3);
    std::vector<float> line(canvas.width());
    for (int x = 0; x < canvas.width(); ++x) {
        line[x] = ridge.baseY + ridge.amplitude * noise.fbm(x * ridge.frequency, 5);
    }
    // Light follows the broad shape of the crest, not its small bumps; below the crest the
    // flanks run diagonally down and away from the light, so the shading does too.
    auto smooth = [&](float fx) { return ridge.amplitude * noise.fbm(fx * ridge.frequency, 2); };
    auto facingAt = [&](float fx) {
        // Slope over 48 pixels. With y growing downward and light from the right, a slope of -0.1
        // gives 0.5 + 0.3 = 0.8, while level ground gives 0.5.
        float slope = (smooth(fx + 24.0f) - smooth(fx - 24.0f)) / 48.0f;
        // A slope rising toward the light faces it: dy/dx < 0 with light from the right.
        return clamp01(0.5f - ridge.lightFromX * slope * 3.0f);
    };
    for (int x = 0; x < canvas.width(); ++x) {
        for (int y = std::max(0, int(line[x]) - 1); y < canvas.height(); ++y) {
            float below = y + 0.5f - line[x];
            float coverage = clamp01(below + 0.5f);
            if (coverage <= 0) continue;
            float t = clamp01(below / ridge.depth);
            // Looks up the crest 0.7 pixels sideways for each pixel down: 100 below the line, with
            // light from the right, the slope 70 to the left counts.
            float facing = facingAt(x - ridge.lightFromX * below * 0.7f);
            float light = 1 + ridge.shading * (facing - 0.5f) * std::exp(-below / (ridge.depth * 0.6f));
            float drifts = 1 + 0.05f * grain.fbm(x * 0.003f, y * 0.02f, 4);
            Rgb colour = mix(ridge.top, ridge.bottom, std::sqrt(t)) * (light * drifts);
            canvas.blend(x, y, colour, coverage);
        }
    }
    return line;
}

namespace {
// A spruce seen from afar: stacked drooping tiers, each wider at its bottom, thinning toward
// the tip. (dx, up) are relative to the foot of the trunk.
struct Pine {
    float height, width, tiers;
    float jag;
    uint32_t seed;
};

// Only a hit makes `tierPosition` meaningful; above or below the tree it isn't written at all.
// `width` reaches from the trunk to one side, so a tree can be nearly twice as wide.
bool insidePine(const Pine& pine, const Noise& noise, float dx, float up, float* tierPosition) {
    if (up < 0 || up > pine.height) return false;
    float trunk = pine.height * 0.07f;
    if (up < trunk) {
        *tierPosition = 1;   // no snow on the trunk
        return std::fabs(dx) < pine.width * 0.06f;
    }
    float h = (up - trunk) / (pine.height - trunk);       // 0 bottom of the canopy, 1 tip
    // With 5 tiers, halfway up gives 0.5 * 5 = 2.5, so phase 0.5: the middle of the third tier
    // from the tip. Where a new tier starts the phase drops to 0 and the outline jumps in to half
    // the taper.
    float tierPhase = std::fmod((1 - h) * pine.tiers, 1.0f); // 0 top of a tier, 1 its bottom
    float taper = pine.width * std::pow(1 - h, 0.95f);
    float half = taper * (0.5f + 0.5f * tierPhase) + pine.jag * noise.at(up * 0.9f + pine.seed);
    *tierPosition = tierPhase;
    return std::fabs(dx) < std::max(0.0f, half);
}
}  // namespace

void paintPines(Canvas& canvas, std::mt19937& rng, const std::vector<float>& ground, const PineRow& row) {
    std::uniform_real_distribution<float> unit(0, 1);
    Noise noise(rng());
    Noise groves(rng());
    float x = unit(rng) * 100 / row.density;
    while (x < canvas.width()) {
        // Trees stand in groves with clearings between them.
        if (groves.fbm(x * 0.004f, 3) < -0.2f) {
            x += 0.5f * 100 / row.density;
            continue;
        }
        Pine pine;
        pine.height = row.minHeight + (row.maxHeight - row.minHeight) * std::pow(unit(rng), 1.5f);
        pine.width = pine.height * (0.2f + 0.07f * unit(rng));
        pine.tiers = 5 + std::floor(pine.height / 22) + std::floor(unit(rng) * 3);
        pine.jag = std::max(0.4f, pine.height * 0.012f);
        pine.seed = rng() % 1000;
        int cx = static_cast<int>(x);
        float footY = ground[std::clamp(cx, 0, canvas.width() - 1)] + row.sink;
        const int sub = 3;
        for (int y = int(footY - pine.height) - 1; y <= int(footY) + 1; ++y) {
            for (int px = int(x - pine.width) - 2; px <= int(x + pine.width) + 2; ++px) {
                int hits = 0, snowHits = 0;
                for (int sy = 0; sy < sub; ++sy) {
                    for (int sx = 0; sx < sub; ++sx) {
                        float fx = px + (sx + 0.5f) / sub, fy = y + (sy + 0.5f) / sub;
                        float tier = 0;
                        if (!insidePine(pine, noise, fx - x, footY - fy, &tier)) continue;
                        ++hits;
                        // Snow rests on the upper part of each tier, thinned by noise.
                        if (tier < 0.2f * row.snowAmount && noise.at(fx * 0.35f, fy * 0.5f) > 0.05f) ++snowHits;
                    }
                }
                if (hits == 0) continue;
                // Nine samples per pixel soften the outline: 6 hits give a coverage of 0.67, and 3
                // of those with snow mix in 0.375 of the snow colour.
                float coverage = hits / float(sub * sub);
                Rgb colour = mix(row.colour, row.snow, 0.75f * snowHits / float(hits));
                canvas.blend(px, y, colour, coverage);
            }
        }
        // At a density of 5 the gaps run from 8 to 32 pixels, 20 on average; `density` must be
        // positive for the walk to end.
        x += (0.4f + 1.2f * unit(rng)) * 100 / row.density;
    }
}

void paintFrozenLake(Canvas& canvas, float shoreY, float bottomY, Rgb ice, uint32_t seed) {
    Noise streaks(seed);
    int top = static_cast<int>(shoreY);
    for (int y = top; y < std::min(canvas.height(), static_cast<int>(bottomY)); ++y) {
        float depth = (y - shoreY) / (bottomY - shoreY);   // 0 at the shore, 1 nearest to us
        // With the shore at row 700, row 750 shows row 650. Each row below the shore reads from
        // above it, where this loop writes nothing, so the lake never mirrors itself; past row 0
        // the top row repeats.
        int mirrored = std::max(0, 2 * top - y);
        float reflect = 0.55f * (1 - 0.6f * depth);
        for (int x = 0; x < canvas.width(); ++x) {
            // Wind-polished ice: the reflection wavers sideways a little, more up close.
            int sx = std::clamp(x + static_cast<int>(6 * depth * streaks.at(y * 0.35f)), 0, canvas.width() - 1);
            Rgb above = canvas.get(sx, mirrored);
            float frost = 0.5f + 0.5f * streaks.fbm(x * 0.004f, y * 0.05f, 4);
            Rgb surface = mix(ice, ice * 1.25f, frost * depth);
            canvas.set(x, y, mix(surface, above, reflect));
        }
    }
}

// The ground lookup is clamped, so an x past either side uses the outermost column. Each light is
// a small bright core inside a wide glow of 3% of its strength.
void paintLights(Canvas& canvas, std::mt19937& rng, const std::vector<float>& ground, int count,
                 float fromX, float toX, float belowGround, Rgb colour) {
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < count; ++i) {
        float x = fromX + (toX - fromX) * unit(rng);
        float y = ground[std::clamp(int(x), 0, canvas.width() - 1)] + belowGround * unit(rng);
        float power = 0.3f + 0.7f * unit(rng);
        Rgb tint = colour * (0.85f + 0.3f * unit(rng));
        canvas.glow(x, y, 0.8f, tint * (2.0f * power));
        canvas.glow(x, y, 6.0f, tint * (0.06f * power));
    }
}
