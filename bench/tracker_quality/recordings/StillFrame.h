#pragma once
// One real depth frame played as a still recording. A real sensor gives a new frame of noise
// every 33 ms; a single frame holds the noise of one moment. So each frame of the play is the
// real frame taken as the scene and read again by the virtual room's sensor model (disparity
// levels with each pixel's own offset, noise that drifts and hops, readings lost at random and
// on ragged edges, projector shadows). Without surface normals the model's grazing-angle losses
// are left out: every surface reads as a plain one seen square on.
//
// The truth, where the folder has it: person_1.pgm ... person_N.pgm, 8-bit masks (P5, 255 on
// the person) of the frame's size.

#include "RawRecording.h"

#include <cstdint>
#include <string>
#include <vector>

struct StillFrame {
    RawRecording recording;      // the one frame
    std::vector<uint8_t> truth;  // per pixel the person (1..people) of the masks, 0 elsewhere
    int people = 0;
};

// Loads frame_00000.raw and the person masks of `folder`. Needs a 640x480 frame (the sensor
// model's size). False with a message in `error` otherwise, or when a mask does not load.
bool loadStillFrame(const std::string& folder, StillFrame& still, std::string& error);

// Frame `frame` of the still recording: the real frame read again by the sensor model with
// that frame's noise (`seed` picks another noise). `depth` holds the frame's pixels.
void senseStillFrame(const StillFrame& still, int frame, unsigned seed, uint16_t* depth);

// Per pixel the person seen there in a sensed frame: the truth where the frame has a reading.
void stillTruth(const StillFrame& still, const uint16_t* depth, uint8_t* truth);
