// The real program run from outside, as someone at the screen would see and hear it: a working
// folder of its own, the process with extra environment, its window, screenshots, key presses,
// its exit and its console output.
#pragma once

#include "TempFolder.h"

#include <string>
#include <sys/types.h>
#include <vector>

std::string projectRoot();
std::string sceneBinary();
// Runs a shell command and returns its standard output.
std::string runCommand(const std::string& command);

// A temporary working folder holding data/ (removed with everything in it at the end).
class SceneWorkDir {
public:
    SceneWorkDir();

    const std::string& path() const { return folder.path(); }
    void linkMedia(const std::string& folder);        // data/<folder> -> the project's own
    void makeEmptyFolder(const std::string& folder);  // data/<folder>, empty
    void copyCameraConfig();                          // data/SamplesConfig.xml
    void writeFile(const std::string& relativePath, const std::string& content) const;

private:
    TempFolder folder{"snowscene-e2e"};
};

// A screenshot of the whole display, RGB rows top first; empty when it could not be taken.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    bool empty() const { return rgb.empty(); }
    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

class SceneProcess {
public:
    // Starts the program in `dir` with the environment plus `env` ("NAME=value", replacing
    // any value the environment already has) and the options `args`; its output and errors go
    // to one file.
    SceneProcess(const SceneWorkDir& dir, const std::vector<std::string>& env,
                 const std::vector<std::string>& args = {});
    ~SceneProcess();   // kills the program if it still runs
    SceneProcess(const SceneProcess&) = delete;
    SceneProcess& operator=(const SceneProcess&) = delete;

    std::string windowId() const;            // the scene's window, "" until it has shown a frame rate
    bool waitForWindow(int timeoutMs);       // false when it ended or had no window in time
    double frameRate() const;                // frames per second, as the title shows; 0 without a window
    bool running();                          // reaps the program when it has ended
    Screenshot screenshot() const;
    void pressKey(const std::string& key) const;
    // Presses the left button at (fromX, fromY) of the window, moves to (toX, toY) in a few
    // steps and lets go.
    void drag(int fromX, int fromY, int toX, int toY) const;
    void sendSignal(int signal) const;
    int threadCount() const;                 // the program's threads now; 0 once it has ended
    // The exit status (or 128 + signal) once it ends; -1 when it has not ended in time.
    int waitForExit(int timeoutMs);
    std::string output() const;

private:
    pid_t pid = -1;   // -1 once reaped
    int exitStatus = -1;
    std::string outputPath;
};
