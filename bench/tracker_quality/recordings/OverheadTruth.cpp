/*
 * Builds a person mask for each frame of an overhead depth recording, all of it inside the
 * constructor. The median over time gives the empty room, a plane fitted to it gives the floor,
 * and pixels where the room itself rises above that plane are set aside. Each frame is then split
 * into connected raised regions, and the listed heads, or failing them the size, pick which to
 * keep. The order matters: heightAt needs the fitted plane, and personMask needs the plane and the
 * furniture.
 */
#include "OverheadTruth.h"

#include <algorithm>
#include <cmath>

namespace {

std::vector<uint16_t> medianPerPixel(const RawRecording& recording) {
    std::vector<uint16_t> median(recording.pixels(), 0);
    std::vector<uint16_t> values;
    for (int i = 0; i < recording.pixels(); ++i) {
        values.clear();
        for (const auto& frame : recording.frames)
            if (frame[i]) values.push_back(frame[i]);
        // Of ten frames at least five must have a reading; with four, 8 < 10 leaves the pixel at
        // 0, which the floor fit and the furniture test both skip.
        if (values.size() * 2 < recording.frames.size()) continue;  // mostly unread: unknown
        // Puts only the middle value in place, without a full sort. An even count takes the upper
        // middle: 2400, 2410, 2500, 2510 gives 2500.
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        median[i] = values[values.size() / 2];
    }
    return median;
}

}  // namespace

OverheadTruth::OverheadTruth(const RawRecording& recording, const std::vector<std::vector<HeadPosition>>& heads,
                             const OverheadTruthSettings& settings)
    : recording_(recording), heads_(heads), settings_(settings) {
    // Frames beyond the given lists get an empty one, so heads_[f] exists for each frame, here and
    // in wholeInView.
    heads_.resize(recording.frames.size());
    const std::vector<uint16_t> median = medianPerPixel(recording);
    fitFloor(median);
    std::vector<uint8_t> furniture(recording.pixels(), 0);
    for (int y = 0; y < recording.height; ++y)
        for (int x = 0; x < recording.width; ++x) {
            const int i = y * recording.width + x;
            // A pixel with unknown median is not furniture, so a raised reading there can still
            // belong to a person.
            furniture[i] = median[i] && heightAt(x, y, median[i]) > settings_.minHeightMm;
        }
    for (size_t f = 0; f < recording.frames.size(); ++f)
        masks_.push_back(personMask(recording.frames[f], furniture, heads_[f]));
}

// Least squares z = a x + b y + e over the median's points, refitted on the points near the
// last fit so furniture and flying pixels at edges do not tilt it.
void OverheadTruth::fitFloor(const std::vector<uint16_t>& median) {
    const int w = recording_.width, h = recording_.height;
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, f = settings_.focalLengthPixels;
    double keepWithin = 1e9;
    // The first pass takes all points, as there is no plane yet. Later ones keep points near the
    // previous plane, in shrinking steps, because a 40 mm cut around a still tilted plane would
    // throw away real floor.
    for (double limit : {1e9, 200.0, 80.0, 40.0}) {
        keepWithin = limit;
        double sxx = 0, sxy = 0, sx = 0, syy = 0, sy = 0, n = 0, sxz = 0, syz = 0, sz = 0;
        double residual = 0;
        for (int v = 0; v < h; ++v)
            for (int u = 0; u < w; ++u) {
                const double z = median[v * w + u];
                if (!z) continue;
                // Pinhole model: 73 pixels off centre at depth 2500 with focal length 365 is 73 *
                // 2500 / 365 = 500 mm sideways.
                const double x = (u - cx) * z / f, y = (v - cy) * z / f;
                if (std::abs(a_ * x + b_ * y + e_ - z) > keepWithin && limit < 1e9) continue;
                sxx += x * x, sxy += x * y, sx += x, syy += y * y, sy += y, n += 1;
                sxz += x * z, syz += y * z, sz += z;
                // Measured against the plane this pass started from, not the one it is about to
                // solve, so the final figure belongs to the points within 40 mm of the third
                // pass's plane.
                residual += (a_ * x + b_ * y + e_ - z) * (a_ * x + b_ * y + e_ - z);
            }
        // Normal equations of the 3x3 system, solved by Cramer's rule.
        const double m[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, n}};
        const double r[3] = {sxz, syz, sz};
        auto det = [](const double k[3][3]) {
            return k[0][0] * (k[1][1] * k[2][2] - k[1][2] * k[2][1]) - k[0][1] * (k[1][0] * k[2][2] - k[1][2] * k[2][0]) +
                   k[0][2] * (k[1][0] * k[2][1] - k[1][1] * k[2][0]);
        };
        const double d = det(m);
        // Without usable points the determinant is 0 and the plane stays zero; heightAt then
        // returns minus the depth and nothing counts as raised.
        if (std::abs(d) < 1e-9) return;
        double solution[3];
        for (int c = 0; c < 3; ++c) {
            double k[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) k[i][j] = j == c ? r[i] : m[i][j];
            solution[c] = det(k) / d;
        }
        a_ = solution[0], b_ = solution[1], e_ = solution[2];
        floorResidualMm_ = n > 0 ? std::sqrt(residual / n) : 0;
    }
    // Length of the plane's normal (a, b, -1), which turns a difference along z into a
    // perpendicular distance. The camera is the origin, so its own height is e / norm.
    norm_ = std::sqrt(a_ * a_ + b_ * b_ + 1);
    cameraHeightMm_ = e_ / norm_;
}

// Positive towards the camera: over a level floor at 2500, depth 800 gives 1700 and depth 2450
// gives 50, too low for the default minHeightMm.
float OverheadTruth::heightAt(int u, int v, uint16_t depth) const {
    const double cx = (recording_.width - 1) / 2.0, cy = (recording_.height - 1) / 2.0;
    const double z = depth, x = (u - cx) * z / settings_.focalLengthPixels, y = (v - cy) * z / settings_.focalLengthPixels;
    return static_cast<float>((a_ * x + b_ * y + e_ - z) / norm_);
}

std::vector<uint8_t> OverheadTruth::personMask(const std::vector<uint16_t>& frame, const std::vector<uint8_t>& furniture,
                                               const std::vector<HeadPosition>& heads) const {
    const int w = recording_.width, h = recording_.height;
    std::vector<int> region(w * h, -1);  // -1 not raised, -2 raised and unvisited, else region number
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            const int i = v * w + u;
            if (frame[i] && !furniture[i] && heightAt(u, v, frame[i]) > settings_.minHeightMm) region[i] = -2;
        }
    std::vector<int> sizes, queue;
    for (int start = 0; start < w * h; ++start) {
        if (region[start] != -2) continue;
        const int id = static_cast<int>(sizes.size());
        queue.assign(1, start);
        region[start] = id;
        // Pixels get their region number when queued, not when visited, so none is queued twice
        // and the queue's final length is the region's size.
        for (size_t q = 0; q < queue.size(); ++q) {
            const int i = queue[q], u = i % w, v = i / w;
            // The column tests stop a region from wrapping round: at u = 0, i - 1 is the last
            // pixel of the row above.
            const int next[4] = {u > 0 ? i - 1 : -1, u + 1 < w ? i + 1 : -1, v > 0 ? i - w : -1, v + 1 < h ? i + w : -1};
            for (int n : next)
                if (n >= 0 && region[n] == -2) region[n] = id, queue.push_back(n);
        }
        sizes.push_back(static_cast<int>(queue.size()));
    }
    std::vector<uint8_t> chosen(sizes.size(), 0);
    // Each head marks every region touching the square around it, clipped to the image, whatever
    // the region's size; minPixels counts only in the fallback below.
    const int reach = settings_.headReachPixels;
    for (const HeadPosition& head : heads)
        for (int v = std::max(0, head.y - reach); v <= std::min(h - 1, head.y + reach); ++v)
            for (int u = std::max(0, head.x - reach); u <= std::min(w - 1, head.x + reach); ++u)
                if (region[v * w + u] >= 0) chosen[region[v * w + u]] = 1;
    if (heads.empty() && !sizes.empty()) {
        const int largest = static_cast<int>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
        if (sizes[largest] >= settings_.minPixels) chosen[largest] = 1;
    }
    std::vector<uint8_t> mask(w * h, 0);
    for (int i = 0; i < w * h; ++i) mask[i] = region[i] >= 0 && chosen[region[i]];
    return mask;
}
