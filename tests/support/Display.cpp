/*
 * Reads DISPLAY afresh on every call; unset and empty both give false.
 */
#include "Display.h"

#include <cstdlib>

bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}
