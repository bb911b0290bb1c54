/*
 * Builds the status line from a SceneStatus in three parts: open or closed, the camera, and the
 * last reconnect.
 */
#include "SceneStatus.h"

#include <cstdio>

namespace site {
namespace {

std::string cameraText(const SceneStatus& status) {
    // While closed, the camera fields are ignored, even if frames still come.
    if (!status.open) return "camera off";
    if (!status.cameraDelivering) {
        return status.camera.empty() ? "camera: no frames yet" : "camera " + status.camera + ": no frames, reopening";
    }
    // With a very long camera name, snprintf cuts the text at 159 characters, losing the figures
    // at its end.
    char text[160];
    std::snprintf(text, sizeof(text), "camera %s at %.1f fps, %zu %s in view", status.camera.c_str(),
                  status.framesPerSecond, status.users, status.users == 1 ? "user" : "users");
    return text;
}

}  // namespace

std::string statusText(const SceneStatus& status) {
    std::string text = status.open ? "Open" : "Closed";
    if (!status.until.empty()) text += " until " + status.until;
    text += "; " + cameraText(status);
    text += "; last reconnect " + (status.lastReconnect.empty() ? std::string("never") : status.lastReconnect);
    return text;
}

}  // namespace site
