#pragma once
// Scores a tracker's label maps and events against the virtual room's ground truth.
//
// A person's id in a frame is the tracker id covering most of the person's true pixels, if it
// covers more than half of them. Within one stay in the picture, a change of that id is an id
// switch. Latencies: frames from the first wholly visible frame of a stay to the first frame
// with an id (0 if the id came earlier); frames from the first frame the person is gone to the
// lost-user event of their last id. Someone in the picture from the first frame counts from
// the frame they start to move (5 cm); until then they are part of the room and not scored.
// A phantom is a user whose labelled pixels lie mostly off every person; its run lasts from
// the first such frame until it is lost or covers a person (frames where it has no pixels
// count too).
//
// Beside these, every frame a person is in view (PersonView::inView; from `everyFrameFrom`, the
// frames a tracker only learns from left out) is scored whether they moved or not: IoU against
// the user overlapping them most, 0 where no user touches them. The first user of a person is
// the first frame an id covers more than half of them, counted in frames from their first frame
// in view (the first frame of the play for someone there from the start); "IoU after it" scores
// only their frames from then on.

#include "LabelSource.h"
#include "VirtualRoom.h"

#include <array>
#include <map>
#include <vector>

class QualityScore {
public:
    // Frames before `scoringFrom` only set up the stays; they add nothing to the figures.
    // `pixels`: the size of the label and truth maps (the virtual room's unless given).
    explicit QualityScore(int scoringFrom, int pixels = scene::kWidth * scene::kHeight)
        : scoringFrom_(scoringFrom), pixels_(pixels) {}

    // Frames before `frame` are left out of the every-frame figures.
    void scoreEveryFrameFrom(int frame) { everyFrameFrom_ = frame; }

    void addFrame(int frame, const uint8_t* truth, const std::vector<scene::VirtualRoom::PersonView>& people,
                  const uint16_t* labels, const std::vector<tracker::UserEvent>& events);

    double meanIoU() const;
    std::map<int, double> meanIoUPerPerson() const;
    int idSwitches() const { return idSwitches_; }
    int worstNewUserFrames() const;
    double meanNewUserFrames() const;
    int missedNewUsers() const { return missedNewUsers_; }
    double worstLostSeconds() const;
    int missedLostUsers() const;
    int stays() const { return static_cast<int>(newUserFrames_.size()); }
    double lowestPersonIoU() const;
    int phantomUserFrames() const { return phantomUserFrames_; }
    // Length of every phantom run in frames, those still running included.
    std::vector<int> phantomRuns() const;
    int longestPhantomRun() const;

    // Every frame in view, per person then averaged; the lowest person; the same from each
    // person's first user on; the worst wait for a first user (-1 if nobody was ever in view,
    // a person never found counts as the frames they were in view). Nobody in view: 0; nobody
    // found, IoU after the first user: -1.
    double everyFrameIoU() const;
    std::map<int, double> everyFrameIoUPerPerson() const;
    double lowestEveryFrameIoU() const;
    double iouAfterFirstUser() const;
    int worstFirstUserFrames() const;
    int peopleNeverFound() const;

private:
    struct Stay {
        bool present = false;
        int firstFull = -1;
        int id = 0;
        bool latencyCounted = false;
    };
    struct Leaving {
        int id;
        int frame;
        bool scored;
    };

    static constexpr int maxPerson = 16;
    int scoringFrom_;
    int pixels_;
    std::array<std::array<int, 256>, maxPerson> overlap_{};  // true pixels per person and label
    std::array<int, 256> labelArea_{};
    std::map<int, Stay> stays_;
    std::vector<Leaving> leaving_;
    std::map<int, std::pair<double, int>> iou_;  // person: sum, frames
    std::vector<int> newUserFrames_;
    std::vector<int> lostFrames_;
    int missedNewUsers_ = 0;
    int idSwitches_ = 0;
    struct Phantom {
        int since = -1;  // frame the run began, -1 when the id is no phantom
        bool active = false;
    };
    std::array<Phantom, 256> phantoms_{};
    std::vector<int> phantomRunFrames_;
    int phantomUserFrames_ = 0;
    int lastFrame_ = 0;

    struct InView {
        int firstInView = -1, firstUser = -1, lastInView = -1;
        double sumAll = 0, sumAfter = 0;
        int framesAll = 0, framesAfter = 0;
    };
    std::map<int, InView> inView_;
    int everyFrameFrom_ = 0;
};
