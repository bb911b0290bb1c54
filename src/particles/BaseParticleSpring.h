#pragma once
// A link between two particles that corrects their velocities toward the distance they had
// when it was set up.
//
// Units: `restLength` in pixels; `softness` divides the length error (pixels) into a velocity
// change in pixels per sub-step, so a larger value gives a softer spring.

class BaseParticle;

class BaseParticleSpring {
public:
    BaseParticleSpring() = default;
    virtual ~BaseParticleSpring() = default;

    // Links `first` and `second` (borrowed). With either null the spring stays inert and
    // keeps its previous softness and rest length.
    void setup(BaseParticle* first, BaseParticle* second, float newSoftness);

    // The length correction, once per sub-step. Moves only velocities, never positions.
    void update();

    void drawIfLinked();
    virtual void draw() {}

    BaseParticle* a = nullptr;
    BaseParticle* b = nullptr;
    float softness = 0;    // set by setup with both ends; non-zero for a linked spring
    float restLength = 0;  // pixels; set by setup with both ends
};
