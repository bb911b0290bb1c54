#include "Furnishings.h"

namespace scene::choreography {
namespace {

constexpr float kFloor = -1000;

Rgb hex(unsigned rgb) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

// Heights are above the floor.
void add(std::vector<Prop>& props, Vec3 lo, Vec3 hi, unsigned colour, float yaw = 0) {
    Prop p;
    p.box = makeBox({lo.x, kFloor + lo.y, lo.z}, {hi.x, kFloor + hi.y, hi.z}, hex(colour));
    if (yaw != 0) {
        p.box.yaw = yaw;
        p.box.pivot = {(lo.x + hi.x) / 2, 0, (lo.z + hi.z) / 2};
    }
    props.push_back(p);
}

}  // namespace

void addCoatStand(std::vector<Prop>& props, float x, float z) {
    constexpr unsigned wood = 0x5a3c24;
    add(props, {x - 250, 0, z - 25}, {x + 250, 40, z + 25}, wood);  // feet, crossed
    add(props, {x - 25, 0, z - 250}, {x + 25, 40, z + 250}, wood);
    add(props, {x - 22, 40, z - 22}, {x + 22, 1780, z + 22}, wood);      // pole
    add(props, {x - 190, 1650, z - 20}, {x + 190, 1690, z + 20}, wood);  // hooks
    // A long coat in front and a jacket behind, hanging from the hooks; a hat on top.
    add(props, {x - 250, 560, z - 200}, {x + 230, 1660, z - 30}, 0x4a5568);
    add(props, {x - 210, 900, z + 30}, {x + 240, 1650, z + 170}, 0x8a6a48);
    add(props, {x - 150, 1700, z - 150}, {x + 150, 1790, z + 150}, 0x6a6a70);
}

void addFloorLamp(std::vector<Prop>& props, float x, float z) {
    add(props, {x - 160, 0, z - 160}, {x + 160, 30, z + 160}, 0x404040);       // base
    add(props, {x - 15, 30, z - 15}, {x + 15, 1500, z + 15}, 0x404040);        // pole
    add(props, {x - 190, 1450, z - 190}, {x + 190, 1750, z + 190}, 0xe8dcc0);  // shade
}

void addBookshelf(std::vector<Prop>& props, float x, float z) {
    constexpr unsigned board = 0xa08060;
    const float l = x - 450, r = x + 450, front = z - 170, back = z + 170;
    add(props, {l, 0, front}, {l + 20, 2000, back}, board);  // sides
    add(props, {r - 20, 0, front}, {r, 2000, back}, board);
    add(props, {l + 20, 0, back - 10}, {r - 20, 2000, back}, board);  // back
    const unsigned spines[] = {0x8a3030, 0x30508a, 0x6a7a40, 0xc0a060, 0x704060};
    for (int k = 0; k < 5; ++k) {
        const float shelf = 60 + 400.0f * k;
        add(props, {l + 20, shelf - 20, front}, {r - 20, shelf, back - 10}, board);
        // Books fill most of each shelf, standing back from its edge by different amounts.
        const float height = 220 + 30.0f * (k % 3), depth = 40 + 25.0f * (k % 2);
        add(props, {l + 40, shelf, front + depth}, {x + 120, shelf + height, back - 10}, spines[k]);
        add(props, {x + 140, shelf, front + depth + 30}, {r - 60, shelf + height - 40, back - 10}, spines[(k + 2) % 5]);
    }
    add(props, {l, 1980, front}, {r, 2000, back}, board);  // top
}

void addDoorFrame(std::vector<Prop>& props, float x, float z) {
    constexpr unsigned paint = 0xe8e4dc;
    const float half = 425, jamb = 90;
    add(props, {x - half - jamb, 0, z - 60}, {x - half, 2050, z + 60}, paint);
    add(props, {x + half, 0, z - 60}, {x + half + jamb, 2050, z + 60}, paint);
    add(props, {x - half - jamb, 2050, z - 60}, {x + half + jamb, 2140, z + 60}, paint);
}

void addTallPlant(std::vector<Prop>& props, float x, float z) {
    add(props, {x - 180, 0, z - 180}, {x + 180, 380, z + 180}, 0xb0603a);  // pot
    add(props, {x - 15, 380, z - 15}, {x + 15, 1650, z + 15}, 0x5a4a2a);   // stem
    // Tiers of leaves, each a pair of flat fronds turned a different way.
    const float tiers[] = {800, 1050, 1300, 1550, 1750};
    for (int k = 0; k < 5; ++k) {
        const float h = tiers[k], spread = 340 - 40.0f * k, yaw = 0.7f * k;
        add(props, {x - spread, h, z - 90}, {x + spread, h + 30, z + 90}, 0x3f7a3a, yaw);
        add(props, {x - 90, h - 60, z - spread}, {x + 90, h - 30, z + spread}, 0x4a8a40, yaw);
    }
}

void addHighBackChair(std::vector<Prop>& props, float x, float z, bool backToCamera) {
    constexpr unsigned fabric = 0x6a6e78, frame = 0x8a8c90;
    const float half = 250, back = backToCamera ? z - 230 : z + 190;            // the back's front face
    add(props, {x - 300, 0, z - 300}, {x + 300, 60, z + 300}, frame);           // five-star base
    add(props, {x - 30, 60, z - 30}, {x + 30, 420, z + 30}, frame);             // column
    add(props, {x - half, 420, z - half}, {x + half, 500, z + half}, fabric);   // seat
    add(props, {x - half, 500, back}, {x + half, 1150, back + 70}, fabric);     // back, a little wider at the shoulders
    add(props, {x - 150, 1150, back + 5}, {x + 150, 1400, back + 65}, fabric);  // headrest
    for (float side : {-1.0f, 1.0f})                                            // armrests
        add(props, {x + side * half - 30, 640, z - 200}, {x + side * half + 30, 690, z + 150}, frame);
}

void addSwivelChairWithCoat(std::vector<Prop>& props, float x, float z) {
    constexpr unsigned frame = 0x8a8c90;
    add(props, {x - 280, 0, z - 280}, {x + 280, 60, z + 280}, frame);
    add(props, {x - 30, 60, z - 30}, {x + 30, 420, z + 30}, frame);
    add(props, {x - 240, 420, z - 240}, {x + 240, 490, z + 240}, 0x7a7060);
    add(props, {x - 230, 490, z + 170}, {x + 230, 950, z + 230}, 0x7a7060);  // back
    // A coat hung over the back by its shoulders: wider than the chair, hanging to the seat.
    add(props, {x - 270, 520, z + 120}, {x + 270, 990, z + 180}, 0x3c5a78);
    add(props, {x - 260, 480, z + 230}, {x + 260, 990, z + 290}, 0x3c5a78);
    add(props, {x - 90, 990, z + 130}, {x + 90, 1060, z + 280}, 0x3c5a78);  // its collar
}

void addDeskWithMonitors(std::vector<Prop>& props, float x, float z) {
    constexpr unsigned top = 0xc8b898, leg = 0x9a9aa0, screen = 0x5a5e66;
    const float l = x - 700, r = x + 700, front = z - 350, back = z + 350;
    add(props, {l, 720, front}, {r, 750, back}, top);
    add(props, {l, 0, front + 20}, {l + 40, 720, back - 20}, leg);  // side panels
    add(props, {r - 40, 0, front + 20}, {r, 720, back - 20}, leg);
    add(props, {l + 40, 350, back - 40}, {r - 40, 720, back - 20}, leg);  // modesty panel
    for (float cx : {x - 330, x + 280}) {
        add(props, {cx - 120, 750, z + 60}, {cx + 120, 765, z + 220}, leg);  // foot
        add(props, {cx - 25, 765, z + 180}, {cx + 25, 900, z + 210}, leg);   // neck
        add(props, {cx - 280, 880, z + 130}, {cx + 280, 1220, z + 180}, screen);
    }
    // A desk lamp: round foot, an arm up and a head tilted over the desk.
    add(props, {r - 260, 750, front + 80}, {r - 120, 770, front + 220}, 0x404448);
    add(props, {r - 205, 770, front + 130}, {r - 175, 1180, front + 160}, 0x404448);
    add(props, {r - 330, 1120, front + 100}, {r - 150, 1200, front + 200}, 0xd0d0c8);
}

void addDrawerCabinet(std::vector<Prop>& props, float x, float z) {
    constexpr unsigned body = 0xb4b8bc;
    add(props, {x - 225, 0, z - 300}, {x + 225, 1300, z + 300}, body);
    for (int k = 0; k < 4; ++k) {  // drawer fronts, standing out a little, with handles
        const float y0 = 30 + 315.0f * k;
        add(props, {x - 215, y0, z - 315}, {x + 215, y0 + 300, z - 300}, 0xc4c8cc);
        add(props, {x - 60, y0 + 230, z - 335}, {x + 60, y0 + 250, z - 315}, 0x707478);
    }
}

}  // namespace scene::choreography
