#include "SceneLayout.h"

#include <algorithm>
#include <cmath>

namespace layout {

int sceneWidth(int cameras, int windowWidth, int windowHeight) {
    if (cameras < 2 || windowWidth < 1 || windowHeight < 1) return kPictureWidth;
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(kSceneHeight) * windowWidth / windowHeight)));
}

site::Quad shareCorners(int index, int cameras, int windowWidth, int windowHeight) {
    if (cameras < 2 || windowWidth < 1 || windowHeight < 1) return site::kWholeWindow;
    // In window pixels: the share, then the picture fitted in it.
    const double shareWidth = static_cast<double>(windowWidth) / cameras;
    const double scale = std::min(shareWidth / kPictureWidth, static_cast<double>(windowHeight) / kPictureHeight);
    const double w = kPictureWidth * scale, h = kPictureHeight * scale;
    const double left = (index * shareWidth + (shareWidth - w) / 2) / windowWidth;
    const double right = left + w / windowWidth;
    const double top = (windowHeight - h) / 2 / windowHeight;
    const double bottom = top + h / windowHeight;
    return {site::Point{left, top}, site::Point{right, top}, site::Point{right, bottom}, site::Point{left, bottom}};
}

}  // namespace layout
