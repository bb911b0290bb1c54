// Tall still furniture for the room's scenes, built from boxes: things of a person's height
// and width that never move, which a tracker must leave to the room.
#pragma once

#include <vector>

#include "Choreography.h"

namespace vroom::choreography {

// Each stands on the floor centred on (x, z), millimetres, camera space.
void addCoatStand(std::vector<Prop>& props, float x, float z);  // 1.78 m, two coats hung on it
void addFloorLamp(std::vector<Prop>& props, float x, float z);  // 1.75 m, a shade on a pole
void addBookshelf(std::vector<Prop>& props, float x, float z);  // 0.9 m wide, 2 m tall, filled
void addDoorFrame(std::vector<Prop>& props, float x, float z);  // free-standing, 2.05 m, 0.85 m opening
void addTallPlant(std::vector<Prop>& props, float x, float z);  // 1.8 m, leaves in tiers

}  // namespace vroom::choreography
