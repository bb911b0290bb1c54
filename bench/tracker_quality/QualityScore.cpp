/*
 * Scores a tracker by counting, per frame, the pixels each true person shares with each label, and
 * deriving matches, phantoms, waits and overlap ratios from those counts. addFrame() settles the
 * tracker's events against earlier departures, fills the shared overlap table, then judges labels
 * and people from it. Durations are differences of frame numbers, so frames must be added in
 * ascending order. The getters reduce what has been gathered and change nothing.
 */
#include "QualityScore.h"

#include <algorithm>
#include <array>

void QualityScore::addFrame(int frame, const uint8_t* truth, const std::vector<scene::VirtualRoom::PersonView>& people,
                            const uint16_t* labels, const std::vector<tracker::UserEvent>& events) {
    const bool scoring = frame >= scoringFrom_;
    lastFrame_ = frame;
    for (const tracker::UserEvent& e : events) {
        Phantom& ph = phantoms_[std::min<int>(e.id, 255)];
        if (e.kind == tracker::UserEvent::NewUser) {
            ph.active = true;
            continue;
        }
        // Losing the user ends its phantom run, and the reset lets the id start afresh if it is
        // given out again.
        if (ph.since >= 0) phantomRunFrames_.push_back(frame - ph.since);
        ph = Phantom();
        for (auto it = leaving_.begin(); it != leaving_.end();) {
            if (it->id == e.id) {
                if (it->scored) lostFrames_.push_back(frame - it->frame);
                it = leaving_.erase(it);
            } else {
                ++it;
            }
        }
    }

    auto& overlap = overlap_;
    auto& labelArea = labelArea_;
    std::array<int, maxPerson> truthArea{};
    for (auto& row : overlap) row.fill(0);
    labelArea.fill(0);
    for (int i = 0; i < pixels_; ++i) {
        // Labels above 255 share the last slot, which keeps the index inside the tables.
        const int l = std::min<int>(labels[i], 255);
        ++labelArea[l];
        const int t = truth[i];
        if (t > 0 && t < maxPerson) {
            ++truthArea[t];
            ++overlap[t][l];
        }
    }

    // Users lying mostly off people.
    std::array<int, 256> onPeople{};
    for (int t = 1; t < maxPerson; ++t)
        for (int l = 1; l < 256; ++l) onPeople[l] += overlap[t][l];
    for (int l = 1; l < 256; ++l) {
        Phantom& ph = phantoms_[l];
        if (labelArea[l] > 0) {
            ph.active = true;
            // A label is a phantom when less than half of it lies on people: of 1000 pixels, 499
            // make it one and 500 do not.
            const bool phantom = onPeople[l] * 2 < labelArea[l];
            // A phantom already there before scoring begins has its run counted from the first
            // scoring frame.
            if (phantom && ph.since < 0 && scoring) ph.since = frame;
            if (!phantom && ph.since >= 0) {
                phantomRunFrames_.push_back(frame - ph.since);
                ph.since = -1;
            }
        }
        // A run stays open while its label has no pixels, so a vanished phantom counts until its
        // user is reported lost.
        if (ph.since >= 0) ++phantomUserFrames_;
    }

    for (const auto& view : people) {
        if (view.person <= 0 || view.person >= maxPerson || !view.inView) continue;
        const int p = view.person;
        InView& in = inView_[p];
        if (in.firstInView < 0) in.firstInView = frame;
        in.lastInView = frame;
        int best = 0, id = 0;
        for (int l = 1; l < 256; ++l) {
            // Label 0 means unlabelled and cannot win here; equal overlaps go to the lower id.
            if (overlap[p][l] > (best ? overlap[p][best] : 0)) best = l;
        }
        // Being found takes more than half of the person's pixels, but the ratio below uses the
        // best label even without that majority.
        if (best && overlap[p][best] * 2 > truthArea[p]) id = best;
        if (id && in.firstUser < 0) in.firstUser = frame;
        if (frame < everyFrameFrom_ || truthArea[p] == 0) continue;
        const int inter = best ? overlap[p][best] : 0;
        // Union of person and label: 1000 and 900 pixels sharing 600 make 1300, a ratio of about
        // 0.46.
        const int uni = truthArea[p] + (best ? labelArea[best] : 0) - inter;
        const double iou = uni ? static_cast<double>(inter) / uni : 0.0;
        in.sumAll += iou, ++in.framesAll;
        if (in.firstUser >= 0) in.sumAfter += iou, ++in.framesAfter;
    }

    // Taken by value because whollyVisible is altered for this pass only.
    for (auto view : people) {
        if (view.person <= 0 || view.person >= maxPerson) continue;
        if (view.stillSinceStart) view.whollyVisible = false;  // part of the room until they move
        Stay& stay = stays_[view.person];
        if (!view.present) {
            // The departure waits here under the last id held, until a lost event for that id
            // removes it.
            if (stay.present && stay.id) leaving_.push_back({stay.id, frame, scoring});
            if (stay.present && stay.firstFull >= scoringFrom_ && !stay.latencyCounted) ++missedNewUsers_;
            stay = Stay();
            continue;
        }
        stay.present = true;
        if (view.whollyVisible && stay.firstFull < 0) stay.firstFull = frame;

        const int p = view.person;
        int id = 0;
        // Starts from label 0, so a label must also beat the person's unlabelled pixels.
        for (int l = 1; l < 256; ++l)
            if (overlap[p][l] > overlap[p][id]) id = l;
        if (overlap[p][id] * 2 <= truthArea[p]) id = 0;

        if (id) {
            // Frames without a match leave stay.id alone: ids 3, none, 5 count as one switch, and
            // 3, none, 3 as none.
            if (stay.id && id != stay.id && scoring) ++idSwitches_;
            stay.id = id;
        }
        // The wait runs from the first wholly visible frame and is taken once per stay; someone
        // already labelled by then waits 0 frames.
        if (stay.firstFull >= 0 && !stay.latencyCounted && id) {
            stay.latencyCounted = true;
            if (stay.firstFull >= scoringFrom_) newUserFrames_.push_back(frame - stay.firstFull);
        }
        if (view.whollyVisible && scoring && truthArea[p] > 0) {
            // Without a majority label the intersection is 0, so the frame scores 0 here, unlike
            // in the every-frame ratio above.
            const int label = id ? id : 0;
            const int inter = label ? overlap[p][label] : 0;
            const int uni = truthArea[p] + (label ? labelArea[label] : 0) - inter;
            iou_[p].first += uni ? static_cast<double>(inter) / uni : 0.0;
            iou_[p].second += 1;
        }
    }
}

std::map<int, double> QualityScore::meanIoUPerPerson() const {
    std::map<int, double> result;
    for (const auto& [person, sum] : iou_)
        if (sum.second) result[person] = sum.first / sum.second;
    return result;
}

double QualityScore::lowestPersonIoU() const {
    const auto perPerson = meanIoUPerPerson();
    double lowest = perPerson.empty() ? 0.0 : 1.0;
    for (const auto& [person, iou] : perPerson) lowest = std::min(lowest, iou);
    return lowest;
}

// Runs still open are closed just past the last frame: since 10 with last frame 12 gives 3.
std::vector<int> QualityScore::phantomRuns() const {
    std::vector<int> runs = phantomRunFrames_;
    for (const Phantom& ph : phantoms_)
        if (ph.since >= 0) runs.push_back(lastFrame_ + 1 - ph.since);
    return runs;
}

// Averages the people's own means, so each person weighs the same however many frames they were
// scored in.
double QualityScore::meanIoU() const {
    const auto perPerson = meanIoUPerPerson();
    if (perPerson.empty()) return 0.0;
    double sum = 0.0;
    for (const auto& [person, iou] : perPerson) sum += iou;
    return sum / perPerson.size();
}

// Gives -1 when no wait was measured, as 0 is a real result.
int QualityScore::worstNewUserFrames() const {
    return newUserFrames_.empty() ? -1 : *std::max_element(newUserFrames_.begin(), newUserFrames_.end());
}

double QualityScore::meanNewUserFrames() const {
    if (newUserFrames_.empty()) return -1.0;
    double sum = 0.0;
    for (int f : newUserFrames_) sum += f;
    return sum / newUserFrames_.size();
}

double QualityScore::worstLostSeconds() const {
    if (lostFrames_.empty()) return -1.0;
    return *std::max_element(lostFrames_.begin(), lostFrames_.end()) / static_cast<double>(scene::kFps);
}

// Departures still in the list never got their lost event, including those too close to the end to
// receive one.
int QualityScore::missedLostUsers() const {
    return static_cast<int>(std::count_if(leaving_.begin(), leaving_.end(), [](const Leaving& l) { return l.scored; }));
}

int QualityScore::longestPhantomRun() const {
    const std::vector<int> runs = phantomRuns();
    return runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
}

double QualityScore::everyFrameIoU() const {
    double sum = 0;
    int people = 0;
    for (const auto& [person, in] : inView_)
        if (in.framesAll) sum += in.sumAll / in.framesAll, ++people;
    return people ? sum / people : 0.0;
}

std::map<int, double> QualityScore::everyFrameIoUPerPerson() const {
    std::map<int, double> perPerson;
    for (const auto& [person, in] : inView_)
        if (in.framesAll) perPerson[person] = in.sumAll / in.framesAll;
    return perPerson;
}

double QualityScore::lowestEveryFrameIoU() const {
    double lowest = 1;
    bool any = false;
    for (const auto& [person, in] : inView_)
        if (in.framesAll) lowest = std::min(lowest, in.sumAll / in.framesAll), any = true;
    return any ? lowest : 0.0;
}

double QualityScore::iouAfterFirstUser() const {
    double sum = 0;
    int people = 0;
    for (const auto& [person, in] : inView_)
        if (in.framesAfter) sum += in.sumAfter / in.framesAfter, ++people;
    return people ? sum / people : -1.0;
}

int QualityScore::worstFirstUserFrames() const {
    int worst = -1;
    for (const auto& [person, in] : inView_) {
        // Someone never found is charged the whole span up to the last frame in view: 100 to 129
        // gives 30, while being found at 105 gives 5.
        const int wait = in.firstUser >= 0 ? in.firstUser - in.firstInView : in.lastInView + 1 - in.firstInView;
        worst = std::max(worst, wait);
    }
    return worst;
}

int QualityScore::peopleNeverFound() const {
    return static_cast<int>(
        std::count_if(inView_.begin(), inView_.end(), [](const auto& e) { return e.second.firstUser < 0; }));
}
