/*
 * Formats printf-style messages into prefixed lines on standard output, dropping levels below a
 * threshold shared by all threads.
 */
#include "ofLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<int> threshold{OF_LOG_WARNING};

const char* prefixFor(int level) {
    switch (level) {
    case OF_LOG_VERBOSE: return "OF_VERBOSE: ";
    case OF_LOG_NOTICE: return "OF_NOTICE: ";
    case OF_LOG_WARNING: return "OF_WARNING: ";
    case OF_LOG_ERROR: return "OF_ERROR: ";
    // Also catches unlisted values: level 7 passes the default threshold of 2 and prints as fatal.
    default: return "OF_FATAL_ERROR: ";
    }
}
}  // namespace

void ofSetLogLevel(int level) { threshold = level; }
int ofGetLogLevel() { return threshold; }

void ofLog(int level, const char* format, ...) {
    if (level < threshold) return;
    // One locked stdio sequence, so lines from the camera thread never interleave with ours.
    flockfile(stdout);
    std::fputs(prefixFor(level), stdout);
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    // Callers leave the newline out of format.
    std::fputc('\n', stdout);
    funlockfile(stdout);
    // Piped output is block-buffered, so without this lines would appear late.
    std::fflush(stdout);
}
