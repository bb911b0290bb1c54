#pragma once
// Console log with a level prefix. Only levels at or above the threshold (warning unless
// changed) are printed, to standard output.

enum ofLogLevel {
    OF_LOG_VERBOSE = 0,
    OF_LOG_NOTICE = 1,
    OF_LOG_WARNING = 2,
    OF_LOG_ERROR = 3,
    OF_LOG_FATAL_ERROR = 4,
};

void ofSetLogLevel(int level);
int ofGetLogLevel();

void ofLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
