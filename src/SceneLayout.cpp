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

site::Quad wallCorners(const scene::WallPlacement& placement, bool mirror, int windowWidth, int windowHeight) {
    if (windowWidth < 1 || windowHeight < 1 || !(placement.aspect > 0)) return site::kWholeWindow;
    const double windowAspect = static_cast<double>(windowWidth) / windowHeight;
    // The wall's picture in window fractions.
    const double width = placement.aspect > windowAspect ? 1 : placement.aspect / windowAspect;
    const double height = placement.aspect > windowAspect ? windowAspect / placement.aspect : 1;
    const double left = (1 - width) / 2, top = (1 - height) / 2;
    const auto toWindow = [&](const scene::WallPoint& p) {
        return site::Point{left + (mirror ? 1 - p.x : p.x) * width, top + p.y * height};
    };
    const std::array<scene::WallPoint, 4>& c = placement.corners;
    // The site mirrors the picture before its corners place it: a mirrored view's left corners
    // are where the unmirrored right ones land, turned over.
    if (mirror) return {toWindow(c[1]), toWindow(c[0]), toWindow(c[3]), toWindow(c[2])};
    return {toWindow(c[0]), toWindow(c[1]), toWindow(c[2]), toWindow(c[3])};
}

}  // namespace layout
