#pragma once
// Clock, sleeping, number formatting and data-folder paths.

#include <cstdint>
#include <string>

// Milliseconds since the last reset (ofRunApp resets it). The int wraps to negative after
// 24.8 days; what must stay right for longer uses the 64-bit reading below.
int ofGetElapsedTimeMillis();
// The same clock in 64 bits, exact for as long as the program can run.
std::int64_t ofGetElapsedTimeMillis64();
void ofResetElapsedTimeCounter();
void ofSleepMillis(int millis);  // blocks the calling thread; negative values sleep 0

std::string ofToString(double value, int precision);  // fixed point, `precision` decimals
std::string ofToString(int value);
std::string ofToString(unsigned int value);

// "bgs" -> "data/bgs": relative paths not already under the data folder are put under it.
std::string ofToDataPath(const std::string& path);

// The data folder that ofToDataPath puts paths under: "data" (relative to the working folder)
// unless set. Set it before anything is loaded; it is not meant to change while threads run.
void ofSetDataPathRoot(const std::string& root);
std::string ofGetDataPathRoot();
