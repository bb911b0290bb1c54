/*
 * Fills a frame from the camera's nodes and moves it on by swapping, which exchanges buffers
 * without touching a pixel, or by copying, which keeps the receiver's buffer addresses. capture()
 * reads straight from OpenNI's buffers, so the nodes must not be updated while it runs. Within it
 * the user map comes from labels and depth, the masks from the user map, and the outlines from the
 * masks, so the steps cannot change places.
 */
#include "CameraFrame.h"

#include <cstring>
#include <utility>

#include "DepthConversion.h"

namespace ofxdepthcamera {

// make_unique of an array zero-fills it.
CameraFrame::CameraFrame()
    : depth(std::make_unique<unsigned short[]>(kPixels)),
      color(std::make_unique<unsigned char[]>(kPixels * 3)),
      gray(std::make_unique<unsigned char[]>(kPixels)),
      userMap(std::make_unique<unsigned char[]>(kPixels)),
      labels(std::make_unique<unsigned short[]>(kPixels)) {}

void CameraFrame::capture(CameraConnection& camera, bool trackUsers, ofxCvContourFinder& finder) {
    std::memcpy(depth.get(), camera.newDepthData, kPixels * sizeof(unsigned short));
    if (camera.newColorData) {
        std::memcpy(color.get(), camera.newColorData, kPixels * 3);
    } else {
        std::memset(color.get(), 0, kPixels * 3);
    }
    depthToGrayLinear(depth.get(), gray.get(), kPixels);
    userIds.clear();
    if (!trackUsers) {
        // userMap and labels are not written on this path and keep their earlier contents.
        forgetUsers();
        return;
    }
    std::memcpy(labels.get(), camera.sceneMetaData.GetUnderlying()->pData, kPixels * sizeof(unsigned short));
    labelsToUserMap(labels.get(), depth.get(), userMap.get(), kPixels);

    XnUserID ids[256];
    // Goes in as the room in `ids` and comes back as the number of users; a failed call counts as
    // no users.
    XnUInt16 count = 256;
    if (camera.userGenerator.GetUsers(ids, count) != XN_STATUS_OK) count = 0;
    userIds.assign(ids, ids + count);
    // Slots that stay keep their mask image, reused by position whatever the id, so only added
    // slots allocate below.
    users.resize(count);
    std::vector<unsigned char*> masks(count);
    for (size_t k = 0; k < count; ++k) {
        if (!users[k].mask) {
            users[k].mask = std::make_unique<ofxCvGrayscaleImage>();
            users[k].mask->allocate(kWidth, kHeight);
        }
        masks[k] = users[k].mask->getPixels();
    }
    // All masks in one pass over the map, written where the contour search reads them.
    userMasks(userMap.get(), userIds.data(), masks.data(), count, kPixels);
    for (size_t k = 0; k < count; ++k) {
        users[k].result = findUser(ids[k], *users[k].mask, finder, camera.userGenerator.GetHandle(),
                                   camera.depthGenerator.GetHandle());
    }
}

// Events are left out so that captureAndPublish() can append the new ones to those still waiting.
void CameraFrame::swapWith(CameraFrame& other) {
    std::swap(depth, other.depth);
    std::swap(color, other.color);
    std::swap(gray, other.gray);
    std::swap(userMap, other.userMap);
    std::swap(labels, other.labels);
    std::swap(times, other.times);
    userIds.swap(other.userIds);
    users.swap(other.users);
}

void CameraFrame::copyMapsFrom(const CameraFrame& other) {
    std::memcpy(depth.get(), other.depth.get(), kPixels * sizeof(unsigned short));
    std::memcpy(color.get(), other.color.get(), kPixels * 3);
    std::memcpy(gray.get(), other.gray.get(), kPixels);
    std::memcpy(userMap.get(), other.userMap.get(), kPixels);
    std::memcpy(labels.get(), other.labels.get(), kPixels * sizeof(unsigned short));
}

void CameraFrame::clearMaps() {
    std::memset(userMap.get(), 0, kPixels);
    std::memset(gray.get(), 0, kPixels);
    std::memset(depth.get(), 0, kPixels * sizeof(unsigned short));
    std::memset(color.get(), 0, kPixels * 3);
    std::memset(labels.get(), 0, kPixels * sizeof(unsigned short));
}

// The pointer leads into `users` and holds only until that vector is resized or cleared.
const CapturedUser* CameraFrame::userWithId(uint32_t id) const {
    for (const CapturedUser& user : users) {
        if (user.result.id == id) return &user;
    }
    return nullptr;
}

}  // namespace ofxdepthcamera
