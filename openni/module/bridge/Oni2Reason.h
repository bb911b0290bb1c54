// Why a libOpenNI2 call failed, in words for the console: libOpenNI2's own message when it left
// one, else what the call's status means. Drivers often fail without a message (a device that
// does not open gives just STATUS_ERROR), and a line must not end in a bare colon.
#pragma once

#include <OpenNI.h>

#include <string>

namespace bridge {

// Call right after the failed call: libOpenNI2 clears its message at the start of the next one.
std::string oni2Reason(openni::Status status);

}  // namespace bridge
