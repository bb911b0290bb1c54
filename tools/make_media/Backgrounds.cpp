/*
 * Paints five landscapes, each on a new canvas and from back to front: sky, stars, then moon or
 * aurora, then ridges with their trees and lights. Later calls paint over earlier ones, so the
 * order of the calls decides what hides what. A ridge call returns a value that the pine and light
 * calls take, which ties them to that ridge. The functions are reached only through the table that
 * backgrounds() returns.
 */
#include "Backgrounds.h"

#include "Landscape.h"

#include <random>

namespace {

// Moonlit night: deep blue sky, a full moon over rolling hills and a dark spruce forest.
Canvas moonlitHills(int w, int h) {
    Canvas c(w, h);
    // Vertical places and sizes are fractions of H and horizontal places fractions of w, so the
    // layout follows the canvas: with h = 1000 the three ridges below get 600, 710 and 860. Star
    // counts, tree numbers and the small ridge factors are passed unscaled, so another canvas size
    // can change how dense the scene looks.
    float H = static_cast<float>(h);
    paintSky(c, {{0.0f, srgb(6, 10, 28)}, {0.45f, srgb(18, 32, 68)}, {0.68f, srgb(42, 62, 104)}, {1.0f, srgb(52, 72, 112)}});
    // A constant seed makes the generator's sequence the same in each run. The star, pine and
    // light calls take this one generator, so adding, removing or reordering them can change what
    // the later ones paint.
    std::mt19937 rng(11);
    paintStars(c, rng, 2600, H * 0.66f, 1.0f);
    paintMoon(c, {w * 0.74f, H * 0.2f, H * 0.055f, 0, srgb(242, 240, 228)}, Noise(5));
    auto far = paintRidge(c, {H * 0.6f, H * 0.06f, 0.0016f, srgb(92, 110, 150), srgb(62, 80, 122), 160, -1, 0.5f, 21});
    PineRow distant{4.0f, 10, 22, srgb(40, 54, 86), srgb(80, 98, 136), 0.5f, 2};
    paintPines(c, rng, far, distant);
    auto mid = paintRidge(c, {H * 0.71f, H * 0.07f, 0.0011f, srgb(150, 166, 200), srgb(92, 108, 150), 220, -1, 0.8f, 37});
    // From the far row to the near one the first number falls (4, 1.4, 0.25) while the next two
    // rise (10 to 22, 28 to 70, 120 to 260). The other scenes follow the same trend.
    PineRow midPines{1.4f, 28, 70, srgb(18, 26, 44), srgb(130, 146, 182), 0.6f, 3};
    paintPines(c, rng, mid, midPines);
    // Comes after the pines of this ridge, so the trees cannot cover the lights. The near ridge is
    // painted later and can.
    paintLights(c, rng, mid, 3, w * 0.18f, w * 0.32f, 6, srgb(255, 190, 110));
    auto near = paintRidge(c, {H * 0.86f, H * 0.05f, 0.0008f, srgb(190, 202, 228), srgb(120, 134, 172), 180, -1, 0.9f, 53});
    PineRow nearPines{0.25f, 120, 260, srgb(8, 12, 22), srgb(170, 184, 214), 0.7f, 6};
    paintPines(c, rng, near, nearPines);
    return c;
}

// Dusk: the last glow of sunset behind the hills, an evening star and a young moon.
Canvas winterDusk(int w, int h) {
    Canvas c(w, h);
    float H = static_cast<float>(h);
    paintSky(c, {{0.0f, srgb(16, 22, 58)}, {0.3f, srgb(46, 48, 102)}, {0.5f, srgb(118, 82, 128)},
                 {0.62f, srgb(222, 134, 112)}, {0.7f, srgb(250, 190, 130)}, {1.0f, srgb(250, 200, 150)}});
    std::mt19937 rng(23);
    paintStars(c, rng, 500, H * 0.4f, 0.6f);
    // Two glows on one centre make the star: a core of sigma 1.3 and a faint halo of sigma 9.
    // Canvas adds light without a limit and clamps only when writing, so the tripled peak can burn
    // the core out to white.
    c.glow(w * 0.3f, H * 0.18f, 1.3f, srgb(255, 250, 235) * 3.0f);   // evening star
    c.glow(w * 0.3f, H * 0.18f, 9.0f, srgb(255, 240, 220) * 0.05f);
    paintMoon(c, {w * 0.82f, H * 0.36f, H * 0.03f, 0.75f, srgb(255, 236, 210)}, Noise(9));
    auto far = paintRidge(c, {H * 0.66f, H * 0.05f, 0.0019f, srgb(150, 112, 140), srgb(118, 92, 128), 140, 1, 0.4f, 61});
    PineRow distant{4.5f, 8, 18, srgb(74, 56, 90), srgb(140, 110, 140), 0.3f, 2};
    paintPines(c, rng, far, distant);
    auto mid = paintRidge(c, {H * 0.75f, H * 0.06f, 0.0012f, srgb(206, 170, 190), srgb(128, 110, 150), 200, 1, 0.8f, 67});
    // Here the lights come before the pines of the same ridge, so trees painted afterwards can
    // stand in front of them.
    paintLights(c, rng, mid, 28, w * 0.5f, w * 0.72f, 30, srgb(255, 200, 120));
    PineRow midPines{0.7f, 30, 80, srgb(36, 26, 52), srgb(200, 160, 180), 0.5f, 3};
    paintPines(c, rng, mid, midPines);
    auto near = paintRidge(c, {H * 0.89f, H * 0.04f, 0.0009f, srgb(214, 190, 214), srgb(130, 120, 168), 140, 1, 0.9f, 71});
    PineRow nearPines{0.2f, 140, 300, srgb(18, 12, 30), srgb(190, 160, 190), 0.6f, 6};
    paintPines(c, rng, near, nearPines);
    return c;
}

// Northern lights over a frozen plain with a forest edge.
Canvas auroraNight(int w, int h) {
    Canvas c(w, h);
    float H = static_cast<float>(h);
    paintSky(c, {{0.0f, srgb(4, 8, 20)}, {0.5f, srgb(10, 24, 44)}, {0.74f, srgb(24, 48, 70)}, {1.0f, srgb(30, 56, 78)}});
    std::mt19937 rng(31);
    paintStars(c, rng, 3000, H * 0.74f, 0.9f);
    // The two bands use different noise numbers, 77 and 78, so that they need not share one shape.
    // Both are painted before the forest, which then covers whatever reaches down behind it.
    paintAurora(c, {H * 0.42f, H * 0.2f, H * 0.12f, 0.55f, srgb(90, 255, 160), srgb(150, 90, 220)}, Noise(77));
    paintAurora(c, {H * 0.26f, H * 0.12f, H * 0.08f, 0.25f, srgb(80, 230, 190), srgb(120, 80, 200)}, Noise(78));
    auto forest = paintRidge(c, {H * 0.74f, H * 0.012f, 0.003f, srgb(90, 130, 140), srgb(70, 104, 120), 60, 1, 0.2f, 83});
    PineRow edge{3.0f, 24, 70, srgb(6, 14, 22), srgb(70, 110, 110), 0.4f, 3};
    paintPines(c, rng, forest, edge);
    auto plain = paintRidge(c, {H * 0.8f, H * 0.02f, 0.0012f, srgb(110, 156, 164), srgb(62, 94, 116), 220, 1, 0.5f, 89});
    PineRow plainPines{0.6f, 40, 90, srgb(6, 12, 20), srgb(80, 120, 124), 0.5f, 3};
    paintPines(c, rng, plain, plainPines);
    auto near = paintRidge(c, {H * 0.93f, H * 0.03f, 0.0012f, srgb(120, 170, 170), srgb(70, 104, 120), 100, -1, 0.6f, 97});
    PineRow nearPines{0.12f, 180, 340, srgb(4, 8, 14), srgb(90, 130, 130), 0.5f, 8};
    paintPines(c, rng, near, nearPines);
    return c;
}

// Blue hour over a valley village: lights along the valley floor, hills all around.
Canvas valleyVillage(int w, int h) {
    Canvas c(w, h);
    float H = static_cast<float>(h);
    paintSky(c, {{0.0f, srgb(10, 18, 50)}, {0.4f, srgb(32, 58, 116)}, {0.6f, srgb(70, 104, 160)}, {1.0f, srgb(90, 120, 170)}});
    std::mt19937 rng(47);
    paintStars(c, rng, 1200, H * 0.5f, 0.7f);
    paintMoon(c, {w * 0.16f, H * 0.16f, H * 0.04f, 0.35f, srgb(236, 236, 230)}, Noise(13));
    // Called for what it paints on the canvas. No trees or lights stand on this ridge, so the
    // returned value is not needed.
    auto mountains = paintRidge(c, {H * 0.52f, H * 0.16f, 0.0024f, srgb(150, 164, 204), srgb(80, 98, 146), 260, -1, 0.9f, 101});
    (void)mountains;
    auto valley = paintRidge(c, {H * 0.68f, H * 0.025f, 0.0015f, srgb(120, 136, 180), srgb(84, 100, 148), 180, -1, 0.5f, 103});
    paintLights(c, rng, valley, 90, w * 0.3f, w * 0.75f, 28, srgb(255, 196, 120));
    PineRow valleyPines{3.0f, 12, 28, srgb(30, 40, 70), srgb(110, 126, 170), 0.5f, 2};
    paintPines(c, rng, valley, valleyPines);
    auto near = paintRidge(c, {H * 0.87f, H * 0.07f, 0.001f, srgb(196, 206, 232), srgb(116, 128, 172), 220, -1, 0.9f, 107});
    PineRow nearPines{0.3f, 110, 280, srgb(10, 14, 28), srgb(180, 192, 222), 0.8f, 6};
    paintPines(c, rng, near, nearPines);
    return c;
}

// Twilight over a frozen lake: mountains and a young moon mirrored in the ice, a snowy bank
// with spruces in front.
Canvas frozenLake(int w, int h) {
    Canvas c(w, h);
    float H = static_cast<float>(h);
    paintSky(c, {{0.0f, srgb(8, 16, 40)}, {0.35f, srgb(26, 52, 92)}, {0.52f, srgb(64, 104, 140)}, {0.58f, srgb(120, 150, 170)}});
    std::mt19937 rng(59);
    paintStars(c, rng, 1400, H * 0.45f, 0.8f);
    paintMoon(c, {w * 0.62f, H * 0.22f, H * 0.035f, 0.55f, srgb(244, 240, 226)}, Noise(17));
    auto peaks = paintRidge(c, {H * 0.45f, H * 0.15f, 0.0032f, srgb(140, 160, 200), srgb(70, 92, 136), 140, 1, 1.1f, 131});
    (void)peaks;
    auto shore = paintRidge(c, {H * 0.55f, H * 0.008f, 0.004f, srgb(70, 92, 126), srgb(56, 76, 110), 20, 1, 0.2f, 137});
    PineRow shorePines{3.5f, 14, 40, srgb(14, 22, 40), srgb(90, 110, 140), 0.4f, 2};
    paintPines(c, rng, shore, shorePines);
    paintLights(c, rng, shore, 4, w * 0.2f, w * 0.3f, 4, srgb(255, 196, 120));
    // The call gets no moon or ridge, only the canvas, so what the ice mirrors must already be
    // painted. The bank follows afterwards so that it stays out of the mirror image; with h = 1000
    // the lake is given 565 to 850 and the bank 860.
    paintFrozenLake(c, H * 0.565f, H * 0.85f, srgb(60, 84, 118), 139);
    auto bank = paintRidge(c, {H * 0.86f, H * 0.05f, 0.0011f, srgb(184, 198, 226), srgb(110, 126, 166), 160, 1, 0.8f, 149});
    PineRow bankPines{0.3f, 140, 300, srgb(8, 12, 24), srgb(170, 186, 216), 0.7f, 6};
    paintPines(c, rng, bank, bankPines);
    return c;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. It holds function pointers: nothing is painted until a caller runs an entry's
// paint, and adding a scene takes one more row here.
const std::vector<Background>& backgrounds() {
    static const std::vector<Background> all = {
        {"moonlit_hills", moonlitHills},
        {"winter_dusk", winterDusk},
        {"aurora_night", auroraNight},
        {"valley_village", valleyVillage},
        {"frozen_lake", frozenLake},
    };
    return all;
}
