#include "CameraChoice.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool CameraChoice::parse(const std::string& text, CameraChoice& choice, std::string& error) {
    const std::string word = lowercase(text);
    if (word == "auto") {
        choice = {CameraKind::Auto, ""};
    } else if (word == "real") {
        choice = {CameraKind::Real, ""};
    } else if (word == "virtual") {
        choice = {CameraKind::Virtual, ""};
    } else if (endsWith(word, ".oni")) {
        choice = {CameraKind::Recording, text};
    } else {
        error = "camera must be auto, real, virtual or a .oni recording, not \"" + text + "\"";
        return false;
    }
    return true;
}

std::string CameraChoice::toString() const {
    switch (kind) {
    case CameraKind::Auto: return "auto";
    case CameraKind::Real: return "real";
    case CameraKind::Virtual: return "virtual";
    case CameraKind::Recording: return recordingPath;
    }
    return "auto";
}

void numberVirtualWallViews(std::vector<CameraChoice>& choices) {
    int count = 0;
    for (const CameraChoice& choice : choices) count += choice.kind == CameraKind::Virtual;
    if (count < 2) return;
    int index = 0;
    for (CameraChoice& choice : choices) {
        if (choice.kind != CameraKind::Virtual) continue;
        choice.wallView = index++;
        choice.wallViews = count;
    }
}
