#pragma once
// Random numbers and small arithmetic helpers.
//
// All random draws go through the C library generator, seeded once per run, so the order of
// draws decides which value goes where.

// The one value of pi in the program.
constexpr double OF_PI = 3.14159265358979323846;

void ofSeedRandom(unsigned int seed);  // srand(seed)
void ofSeedRandomFromClock();          // srand(millisecond tick count); done once by ofRunApp

float ofRandom(float low, float high);  // uniform in [low, high); low when they are equal
float ofRandomf();                      // uniform in [-1, 1)
float ofRandomWidth();                  // uniform in [0, ofGetWidth())
float ofRandomHeight();                 // uniform in [0, ofGetHeight())

float ofClamp(float value, float min, float max);
float ofDist(float x1, float y1, float x2, float y2);
