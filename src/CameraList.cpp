/*
 * Turns comma-separated text into camera choices and back, then fits the choices to what the scene
 * can open. Parsing collects into a list of its own and touches the caller's only after every
 * check has passed. Preparing comes later and applies the camera limit again, since expanding the
 * attached cameras can lengthen the list; there it shortens the list instead of refusing it.
 */
#include "CameraList.h"

#include "AttachedCameras.h"

#include "Wall.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool parseCameraList(const std::string& text, std::vector<CameraChoice>& cameras, std::string& error) {
    std::vector<CameraChoice> parsed;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // After the last comma the count is npos, so the entry runs to the end of the text. "a,"
        // thus gives "a" and then an empty entry, which is refused, as is an empty text.
        const std::string entry = trimmed(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (entry.empty()) {
            error = "names an empty camera in \"" + text + "\": sources are separated by single commas";
            return false;
        }
        CameraChoice choice;
        if (!CameraChoice::parse(entry, choice, error)) return false;
        parsed.push_back(choice);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parsed.size() > static_cast<size_t>(kMaxCameras)) {
        error = "names " + std::to_string(parsed.size()) + " cameras, at most " + std::to_string(kMaxCameras) +
                " are shown";
        return false;
    }
    const long virtualCameras = std::count_if(parsed.begin(), parsed.end(),
                                              [](const CameraChoice& c) { return c.kind == CameraKind::Virtual; });
    if (virtualCameras > scene::kMaxWallViews) {
        error = "names " + std::to_string(virtualCameras) + " virtual cameras, the virtual wall has at most " +
                std::to_string(scene::kMaxWallViews);
        return false;
    }
    cameras = parsed;
    return true;
}

std::string cameraListText(const std::vector<CameraChoice>& cameras) {
    std::string text;
    for (const CameraChoice& choice : cameras) text += (text.empty() ? "" : ",") + choice.toString();
    return text;
}

void prepareCameraList(std::vector<CameraChoice>& cameras) {
    // An empty list means the one camera chosen as built.
    if (cameras.empty()) cameras.emplace_back();
    cameras = ofxdepthcamera::expandAllCameras(cameras);
    if (cameras.size() > static_cast<size_t>(kMaxCameras)) {
        // Printed before the cut, while size() still gives the full number.
        std::printf("%zu cameras chosen, the first %d are shown\n", cameras.size(), kMaxCameras);
        std::fflush(stdout);
        cameras.resize(kMaxCameras);
    }
    // Numbered after the cut, so only views that stay in the list take part.
    numberVirtualWallViews(cameras);
}

std::string cameraLabel(const std::vector<CameraChoice>& cameras, std::size_t index) {
    // An index past the end gives an empty label too.
    if (cameras.size() < 2 || index >= cameras.size()) return "";
    return "camera " + std::to_string(index + 1) + " (" + cameras[index].toString() + ")";
}
