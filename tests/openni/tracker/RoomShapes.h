#pragma once
// People and furniture of real size for a BoxRoom: flat boxes placed in millimetres, seen by a
// level camera (58 degrees across) cameraHeightMm above the floor.

#include "BoxRoom.h"

#include <cmath>
#include <vector>

class RoomShapes {
public:
    RoomShapes(const BoxRoom& room, float cameraHeightMm) : room_(room), cameraHeight_(cameraHeightMm) {}

    // An upright box centred centreX mm right of the camera's axis, from `bottom` to `top` mm
    // above the floor, `width` mm wide, at `depth` mm.
    Box box(float centreX, float bottom, float top, float width, uint16_t depth) const {
        const float f = room_.focalLength() / depth;
        const float cx = room_.width() / 2.0f + centreX * f, cy = room_.height() / 2.0f;
        return Box{static_cast<int>(std::lround(cx - width / 2 * f)),
                   static_cast<int>(std::lround(cy - (top - cameraHeight_) * f)),
                   static_cast<int>(std::lround(cx + width / 2 * f)),
                   static_cast<int>(std::lround(cy - (bottom - cameraHeight_) * f)), depth};
    }

    // A person 1.75 m tall; `turn` is how far they have turned from facing the camera, radians.
    std::vector<Box> person(float centreX, uint16_t depth, float turn = 0.0f) const {
        return person(centreX, depth, turn, 1750.0f);
    }
    // A person `tall` mm tall: a child is shorter and, less so, narrower.
    std::vector<Box> person(float centreX, uint16_t depth, float turn, float tall) const {
        const float c = std::fabs(std::cos(turn)), s = std::fabs(std::sin(turn));
        const float h = tall / 1750.0f, w = 0.5f + 0.5f * h;
        const float torso = (480 * c + 260 * s) * w, head = (180 * c + 210 * s) * w, leg = 150 * w;
        return {box(centreX, 1520 * h, 1750 * h, head, depth), box(centreX, 1440 * h, 1520 * h, 110 * w, depth),
                box(centreX, 900 * h, 1440 * h, torso, depth), box(centreX - 0.23f * torso, 0, 900 * h, leg, depth),
                box(centreX + 0.23f * torso, 0, 900 * h, leg, depth)};
    }
    // Half a person's torso width, mm, as person() draws it facing the camera.
    static float halfTorso(float tall) { return 240.0f * (0.5f + 0.5f * tall / 1750.0f); }
    std::vector<Box> coatStand(float centreX, uint16_t depth) const {
        return {box(centreX, 0, 1800, 40, depth), box(centreX, 850, 1640, 460, depth), box(centreX, 0, 40, 400, depth)};
    }
    std::vector<Box> floorLamp(float centreX, uint16_t depth) const {
        return {box(centreX, 0, 1500, 30, depth), box(centreX, 1500, 1800, 380, depth)};
    }
    std::vector<Box> bookshelf(float centreX, uint16_t depth) const { return {box(centreX, 0, 1900, 900, depth)}; }
    // An office chair with a high back and a headrest, 1.4 m tall, on a column and a five-star
    // base; `depth` is its back's. Its back to the camera, the seat behind the back is hidden;
    // facing it, the seat's front edge is 44 cm nearer than the back.
    std::vector<Box> highBackChair(float centreX, uint16_t depth, bool backToCamera) const {
        const uint16_t middle = static_cast<uint16_t>(backToCamera ? depth + 230 : depth - 190);
        std::vector<Box> chair{box(centreX, 0, 60, 600, middle), box(centreX, 60, 420, 60, middle)};
        if (!backToCamera) chair.push_back(box(centreX, 420, 500, 500, static_cast<uint16_t>(middle - 250)));
        chair.push_back(box(centreX, 500, 1150, 500, depth));
        chair.push_back(box(centreX, 1150, 1400, 300, depth));
        return chair;
    }

    // A chair with a back 1 m tall, its seat 45 cm up, the back at `depth`.
    std::vector<Box> chair(float centreX, uint16_t depth) const {
        return {box(centreX, 0, 420, 60, static_cast<uint16_t>(depth - 200)),
                box(centreX, 420, 480, 480, static_cast<uint16_t>(depth - 200)), box(centreX, 480, 1000, 500, depth)};
    }
    // Someone sitting on that chair, facing the camera: their back against its back (hiding most
    // of it; their front 30 cm before it), thighs towards the camera, shins down to the floor.
    std::vector<Box> seatedPerson(float centreX, uint16_t chairDepth) const {
        const uint16_t torso = static_cast<uint16_t>(chairDepth - 300);
        return {box(centreX, 1110, 1330, 180, torso),
                box(centreX, 1040, 1110, 110, torso),
                box(centreX, 500, 1040, 440, torso),
                box(centreX, 440, 560, 440, static_cast<uint16_t>(torso - 250)),
                box(centreX - 110, 0, 460, 140, static_cast<uint16_t>(torso - 420)),
                box(centreX + 110, 0, 460, 140, static_cast<uint16_t>(torso - 420))};
    }

private:
    const BoxRoom& room_;
    float cameraHeight_;
};

// Every box of several shapes, in one list.
inline std::vector<Box> together(std::initializer_list<std::vector<Box>> shapes) {
    std::vector<Box> all;
    for (const std::vector<Box>& s : shapes) all.insert(all.end(), s.begin(), s.end());
    return all;
}
