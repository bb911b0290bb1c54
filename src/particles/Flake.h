#pragma once
// A snow flake: a picture that flutters, spins, and fades away after four hits.
//
// Opacities run from 0 to 255; angles are degrees.

#include "BaseParticle.h"

class ofImage;

class Flake : public BaseParticle {
public:
    // `picture` is borrowed and must outlive the flake. Draws two random numbers (rotation,
    // then spin).
    explicit Flake(ofImage* picture);

    void update() override;  // draws one random number
    void draw() override;
    void onCollide(BaseParticle* other) override;  // draws one random number
    void onHit() override;                         // draws one random number

    ofImage* image;
    float energy = 100;       // 25 is spent per hit
    float alpha = 230;        // current opacity
    float targetAlpha = 230;  // opacity that alpha eases toward
    float rotation = 0;       // degrees
    float spin = 0;           // degrees added to rotation per update, in [-2, 2)
};
