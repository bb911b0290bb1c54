#pragma once
// People in the picture when the background was learnt are part of it. Those whose shape gives
// them away (PersonFinder) are taken out of it at once: their background is forgotten and their
// readings are foreground, so they become users whole that frame, moving or not. The room
// behind them is taken, row by row, from the background beside them: a wall or a floor goes on
// behind a body.
//
// Those found upright count only when found on the learnt background (the median of the warm-up
// frames) too, or when they stand in front of it (they moved there while it was learnt:
// furniture does not). In one frame's noise a chair's column can read joined to its base, and
// the chair then stands on the floor like a person; the median reads it as the room does most
// of the time. Someone missed this way is found once they move. Those found from above or close
// up rest on no footing, and on the median someone who moved while it was learnt smears into
// the floor or the wall behind them: they are kept as found.

#include "BackgroundModel.h"
#include "CellSegmenter.h"
#include "PersonFinder.h"
#include "TrackerSettings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tracker {

class PeopleAtStart {
public:
    // Finds people on the segmenter's grid; forgets the background they stand in.
    PeopleAtStart(const TrackerSettings& settings, const CellSegmenter& segmenter, BackgroundModel& background);

    void resize(int width, int height);

    // Finds the people in the frame by their shape; those found upright only when also found on
    // the learnt background or in front of it (`foreground`: the frame's classification, 2 =
    // clearly in front). Returns how many.
    int find(const uint16_t* depth, const uint8_t* foreground);
    // Per cell, which person found (1..) covers it, 0 where nobody.
    const std::vector<uint8_t>& personOfCell() const { return person_; }
    // Per cell, the mean depth of the person covering it (their outline cells too), 0 where nobody.
    const std::vector<float>& depthOfCell() const { return depth_; }

    // Takes those found out of the background, and marks their readings strong foreground (2).
    void takeFromBackground(const uint16_t* depth, uint8_t* foreground);

    size_t memoryBytes() const;

private:
    int keepThoseInTheBackground(int people, const uint8_t* foreground);
    bool inFront(int cell, const uint8_t* foreground) const;
    void dropOutlinesOfNobody();
    uint16_t roomBehind(int y, int left, int right, int x, float beyond) const;

    const CellSegmenter& segmenter_;
    BackgroundModel& background_;
    PersonFinder finder_;
    int width_ = 0, height_ = 0;
    std::vector<float> depth_;
    std::vector<uint8_t> person_;
    std::vector<uint16_t> learnt_;  // mm, the learnt background as a depth picture
    std::vector<float> learntDepth_;
    std::vector<uint8_t> learntPerson_;
};

}  // namespace tracker
