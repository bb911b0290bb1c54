#pragma once
// A dust mote: a small faint disc that drifts at random. It never expires.

#include "BaseParticle.h"

class SimpleParticle : public BaseParticle {
public:
    // Places the mote at a random point of the window (its size in pixels, used as simulation
    // coordinates) with a random damping and radius; draws four random numbers.
    SimpleParticle();

    void update() override;  // draws two random numbers
    void draw() override;
};
