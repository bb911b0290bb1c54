#pragma once
// The scene's status line for systemd (`systemctl status` shows it): open or closed and until
// when, the camera and its frame rate, the users in view, the last reconnect. For example
//   Open until 18:00; camera PrimeSense/SensorV2 at 29.9 fps, 2 users in view; last reconnect never
//   Closed until 08:00; camera off; last reconnect 2026-12-18 07:12

#include <cstddef>
#include <string>

namespace site {

struct SceneStatus {
    bool open = true;
    std::string until;              // "HH:MM"; empty when it does not change
    std::string camera;             // the camera's name; empty while none has delivered a frame
    bool cameraDelivering = false;  // frames are coming
    double framesPerSecond = 0;     // camera frames taken, lately
    std::size_t users = 0;
    std::string lastReconnect;  // local date and time; empty when it never reconnected
};

std::string statusText(const SceneStatus& status);

}  // namespace site
