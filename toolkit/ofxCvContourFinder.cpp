#include "ofxCvContourFinder.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "ofxCvGrayscaleImage.h"

namespace {

ofxCvBlob blobFromContour(const std::vector<cv::Point>& contour, double area, bool hole) {
    ofxCvBlob blob;
    blob.area = static_cast<float>(area);
    blob.length = static_cast<float>(cv::arcLength(contour, true));
    const cv::Rect box = cv::boundingRect(contour);
    blob.boundingRect = ofRectangle(box.x, box.y, box.width, box.height);
    const cv::Moments m = cv::moments(contour);
    if (m.m00 != 0) {
        blob.centroid.set(static_cast<float>(m.m10 / m.m00), static_cast<float>(m.m01 / m.m00));
    } else {  // only reachable with a negative minimum area: fall back to the box centre
        blob.centroid.set(box.x + box.width * 0.5f, box.y + box.height * 0.5f);
    }
    blob.hole = hole;
    blob.pts.reserve(contour.size());
    for (const cv::Point& p : contour) blob.pts.emplace_back(p.x, p.y);
    blob.nPts = static_cast<int>(blob.pts.size());
    return blob;
}

}  // namespace

int ofxCvContourFinder::findContours(const ofxCvGrayscaleImage& input, int minArea, int maxArea, int nConsidered,
                                     bool bFindHoles, bool bUseApproximation) {
    blobs.clear();
    nBlobs = 0;
    if (!input.isAllocated() || nConsidered <= 0) return 0;

    // OpenCV 4 copies its input before tracing, so the caller's pixels stay as they are.
    const cv::Mat image(input.height, input.width, CV_8UC1, const_cast<unsigned char*>(input.getPixels()));
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(image, contours, hierarchy, bFindHoles ? cv::RETR_CCOMP : cv::RETR_EXTERNAL,
                     bUseApproximation ? cv::CHAIN_APPROX_SIMPLE : cv::CHAIN_APPROX_NONE);

    struct Candidate {
        size_t index;
        double area;
    };
    std::vector<Candidate> kept;
    for (size_t i = 0; i < contours.size(); ++i) {
        const double area = cv::contourArea(contours[i]);  // absolute
        if (area > minArea && area < maxArea) kept.push_back({i, area});
    }
    // Stable, so equal areas keep OpenCV's order and the result is repeatable.
    std::stable_sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) { return a.area > b.area; });
    if (kept.size() > static_cast<size_t>(nConsidered)) kept.resize(nConsidered);

    for (const Candidate& c : kept) {
        // With RETR_CCOMP a contour that has a parent is the border of a hole.
        const bool hole = bFindHoles && hierarchy[c.index][3] >= 0;
        blobs.push_back(blobFromContour(contours[c.index], c.area, hole));
    }
    nBlobs = static_cast<int>(blobs.size());
    return nBlobs;
}
