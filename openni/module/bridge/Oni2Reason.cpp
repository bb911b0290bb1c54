/*
 * Words a failed call in two steps: libOpenNI2's extended error, trimmed at the end, wins; the
 * status number and its meaning stand in only when no text is left.
 */
#include "Oni2Reason.h"

namespace bridge {

namespace {

const char* meaning(openni::Status status) {
    switch (status) {
    case openni::STATUS_OK: return "no error";
    case openni::STATUS_ERROR: return "failed";
    case openni::STATUS_NOT_IMPLEMENTED: return "not implemented by the driver";
    case openni::STATUS_NOT_SUPPORTED: return "not supported by the device";
    case openni::STATUS_BAD_PARAMETER: return "a bad parameter";
    case openni::STATUS_OUT_OF_FLOW: return "out of flow";
    case openni::STATUS_NO_DEVICE: return "no such device";
    case openni::STATUS_TIME_OUT: return "timed out";
    }
    return "an unknown status";
}

}  // namespace

std::string oni2Reason(openni::Status status) {
    // Held as a string because trimming shortens it; a message of nothing but spaces and newlines
    // ends up empty and falls through to the status text.
    std::string text = openni::OpenNI::getExtendedError();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (!text.empty()) return text;
    return std::string("no reason given by the driver (OpenNI 2 status ") + std::to_string(static_cast<int>(status)) +
           ": " + meaning(status) + ")";
}

}  // namespace bridge
