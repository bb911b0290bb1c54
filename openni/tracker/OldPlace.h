#pragma once
// Someone in the picture from the first frame is part of the first background. When they start
// to move, the first piece that moves becomes a user and takes back the rest of its old place:
// the background cells around it at its depth. What it takes must have a body's shape: no more
// than a body's area, and ending within a person's reach of the piece. A stretch of wall, floor
// or table at the piece's depth goes on past that, so it is never taken, however the piece came
// about (a hand held low, a flicker of noise).

#include "BackgroundModel.h"
#include "CellSegmenter.h"
#include "TrackerSettings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tracker {

class OldPlace {
public:
    // Reads the segmenter's cells of the current frame; forgets the background it takes.
    OldPlace(const TrackerSettings& settings, const CellSegmenter& segmenter, BackgroundModel& background);

    void resize(int width, int height);

    // Uncovered room well behind a thing of `pixels` pixels at `meanDepth` covering cells
    // x0..x1, y0..y1, within a person's reach of it: the thing stood in front of that room until
    // now.
    bool uncoversRoom(int x0, int y0, int x1, int y1, float meanDepth, int pixels) const;

    // Looks for the old place of user `id` (its cells labelled so in `cellLabel`), taking along
    // the users of `freshIds` that are other new pieces of it. True when it has a body's shape:
    // then pieces() lists those users and take() makes it the user's.
    bool find(uint16_t id, const uint16_t* depth, const std::vector<uint16_t>& cellLabel,
              const std::vector<uint16_t>& freshIds);
    const std::vector<uint16_t>& pieces() const { return pieces_; }

    // Labels what find() found as `id`'s (the old place's depth goes into `cellDepth`) and
    // forgets the background of the old place: every pixel whose background lies at their
    // depth, read this frame or not (a lost reading would otherwise leave a hole of them in the
    // room).
    void take(uint16_t id, std::vector<uint16_t>& cellLabel, std::vector<float>& cellDepth);

    size_t memoryBytes() const;

private:
    float depthOfCell(int cell, const uint16_t* depth) const;
    bool recedesLikeAFloor(int cell, float depthMm) const;
    float backgroundCellDepth(int cell) const;
    bool hasBodyShape(int cut) const;

    const TrackerSettings& settings_;
    const CellSegmenter& segmenter_;
    BackgroundModel& background_;
    int width_ = 0, height_ = 0;
    // Per cell, what find() would take: 1 the user and its pieces, 2 the old place, 3 outline
    // cells at its edge (their background is forgotten where it lies at the user's depth; they
    // stay unlabelled).
    std::vector<uint8_t> trial_;
    std::vector<float> depth_;  // per cell, mm: the depth find() gave it
    std::vector<uint16_t> pieces_;
    std::vector<int> queue_;
};

}  // namespace tracker
