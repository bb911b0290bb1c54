// Tall still furniture for the room's scenes, built from boxes: things of a person's height
// and width that never move, which a tracker must leave to the room.
#pragma once

#include <vector>

#include "Choreography.h"

namespace scene::choreography {

// Each stands on the floor centred on (x, z), millimetres, camera space.
void addCoatStand(std::vector<Prop>& props, float x, float z);  // 1.78 m, two coats hung on it
void addFloorLamp(std::vector<Prop>& props, float x, float z);  // 1.75 m, a shade on a pole
void addBookshelf(std::vector<Prop>& props, float x, float z);  // 0.9 m wide, 2 m tall, filled
void addDoorFrame(std::vector<Prop>& props, float x, float z);  // free-standing, 2.05 m, 0.85 m opening
void addTallPlant(std::vector<Prop>& props, float x, float z);  // 1.8 m, leaves in tiers

// Office furniture in grey and light finishes that read (a real office's chairs mostly do).
// `backToCamera`: the chair faces away, its back towards the camera (as at a desk seen from the
// door); else it faces the camera.
void addHighBackChair(std::vector<Prop>& props, float x, float z, bool backToCamera);  // back and headrest to 1.4 m
void addSwivelChairWithCoat(std::vector<Prop>& props, float x, float z);               // back to 0.95 m, a coat over it
void addDeskWithMonitors(std::vector<Prop>& props, float x, float z);  // 1.4 m wide, two monitors and a lamp
void addDrawerCabinet(std::vector<Prop>& props, float x, float z);     // 0.45 m wide, four drawers, 1.3 m tall

}  // namespace scene::choreography
