/*
 * Launches the built program in a temporary folder with fork and execve, then watches and drives
 * it through shell tools and the files it leaves. The process id is the shared state: running()
 * collects an ended child and sets it to -1, after which signals, window lookups and thread counts
 * do nothing or give an empty or zero result. Both waiting methods poll through running(). Window
 * methods look the window up by its title at each call, so nothing is cached between them.
 */
#include "SceneProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// Single quotes keep the shell from expanding the text. A quote inside closes the string, adds an
// escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}
}  // namespace

std::string projectRoot() { return SNOWSCENE_SOURCE_DIR; }
std::string sceneBinary() { return SNOWSCENE_BINARY; }

std::string runCommand(const std::string& command) {
    std::string result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.append(chunk, n);
    // Waits for the command to end. Its exit status is dropped, so callers can judge only by the
    // text returned.
    pclose(pipe);
    return result;
}

SceneWorkDir::SceneWorkDir() { folder.makeFolder("data"); }

void SceneWorkDir::linkMedia(const std::string& folder) {
    std::string target = projectRoot() + "/data/" + folder;
    // The parameter hides the member of the same name, hence this->.
    symlink(target.c_str(), this->folder.path("data/" + folder).c_str());
}

void SceneWorkDir::makeEmptyFolder(const std::string& folder) {
    this->folder.makeFolder("data/" + folder);
}

// A real copy, so changes made to it in the work folder do not reach the project's file.
void SceneWorkDir::copyCameraConfig() {
    writeFile("data/SamplesConfig.xml", readFile(projectRoot() + "/data/SamplesConfig.xml"));
}

void SceneWorkDir::writeFile(const std::string& relativePath, const std::string& content) const {
    std::ofstream out(folder.path(relativePath), std::ios::binary);
    out << content;
}

SceneProcess::SceneProcess(const SceneWorkDir& dir, const std::vector<std::string>& env,
                           const std::vector<std::string>& args) {
    outputPath = dir.path() + "/console.txt";
    // getenv finds the first entry of a name, so entries given here replace inherited ones.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    // The program reads a default settings file of the user's when none is named: a run reads
    // and writes the one in its own folder, never the machine's, unless the test says otherwise.
    std::vector<std::string> given = env;
    // Both defaults go in at the front, so an XDG_CONFIG_HOME in `env` stands later in the list
    // and drops this one in the second loop.
    given.insert(given.begin(), "XDG_CONFIG_HOME=" + dir.path() + "/config");
    given.insert(given.begin(), "STATE_DIRECTORY=");
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        // Whole names are compared, so an entry for PATH leaves PATH_EXTRA inherited.
        for (const std::string& entry : given) replaced = replaced || nameOf(entry) == nameOf(*e);
        if (!replaced) environment.emplace_back(*e);
    }
    // Later entries of a name win over earlier ones: the test's own over the defaults above.
    for (auto entry = given.begin(); entry != given.end(); ++entry) {
        bool overridden = false;
        for (auto later = entry + 1; later != given.end(); ++later) overridden = overridden || nameOf(*later) == nameOf(*entry);
        if (!overridden) environment.push_back(*entry);
    }

    pid = fork();
    if (pid == 0) {
        // The child leaves by _exit so that it runs none of the test program's exit handlers and
        // flushes none of its copied buffers. Status 126 means the folder could not be entered,
        // 127 that the program could not be started.
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both streams share one open file and so one offset: their writes follow each other
        // instead of overwriting.
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        // These arrays point into the strings of `environment` and `words`, which must stay
        // unchanged until execve. Each ends with the null pointer execve requires.
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string binary = sceneBinary();
        std::vector<std::string> words{binary};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execve(binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }
}

SceneProcess::~SceneProcess() {
    // After running() has reaped the child, pid is -1 and its old number may belong to another
    // process, so nothing is killed.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::string SceneProcess::windowId() const {
    // freeglut sets no _NET_WM_PID, so the window is known by the title the scene gives it,
    // its frame rate with seven decimals. Tests hold the display to themselves meanwhile.
    if (pid <= 0) return "";
    std::string ids = runCommand("xdotool search --name '^[0-9]+\\.[0-9]{7}$' 2>/dev/null");
    std::istringstream lines(ids);
    std::string first;
    // With no match the extraction fails and `first` stays empty; with several, the first id
    // listed is taken.
    lines >> first;
    return first;
}

double SceneProcess::frameRate() const {
    std::string id = windowId();
    if (id.empty()) return 0;
    // If the window goes between the two commands the text is empty and atof gives 0.
    return std::atof(runCommand("xdotool getwindowname " + id + " 2>/dev/null").c_str());
}

bool SceneProcess::waitForWindow(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (!windowId().empty()) return true;
        // Stops early when the program has ended, instead of polling until the deadline.
        if (!running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool SceneProcess::running() {
    if (pid <= 0) return false;
    int status = 0;
    // WNOHANG makes waitpid return 0 at once while the child runs, and its pid once it has ended.
    if (waitpid(pid, &status, WNOHANG) != pid) return true;
    pid = -1;
    // A program ended by SIGKILL, signal 9, gives 137.
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

Screenshot SceneProcess::screenshot() const {
    Screenshot shot;
    std::string ppm = runCommand("import -silent -window root -depth 8 ppm:- 2>/dev/null");
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    // Only binary PPM with one byte per channel is accepted. A failed command prints nothing,
    // which leaves `magic` empty and ends here too.
    if (magic != "P6" || maxValue != 255) return Screenshot{};
    // Exactly one whitespace byte parts the header from the pixels; skipping more could swallow
    // pixel bytes that look like whitespace.
    in.get();
    shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
    return shot;
}

void SceneProcess::pressKey(const std::string& key) const {
    std::string id = windowId();
    if (id.empty()) return;
    // No window manager under Xvfb: focusing is immediate, and a time-out guards the rest.
    runCommand("timeout 20 xdotool windowfocus " + id + " key " + shellQuote(key) + " 2>/dev/null");
}

void SceneProcess::drag(int fromX, int fromY, int toX, int toY) const {
    std::string id = windowId();
    if (id.empty()) return;
    std::string command = "timeout 20 xdotool mousemove --window " + id + " " + std::to_string(fromX) + " " +
                          std::to_string(fromY) + " mousedown 1";
    // Multiplying before dividing keeps the steps even and ends exactly on the target: from 10 to
    // 50 gives 20, 30, 40, 50.
    for (int step = 1; step <= 4; ++step) {
        command += " mousemove --window " + id + " " + std::to_string(fromX + (toX - fromX) * step / 4) + " " +
                   std::to_string(fromY + (toY - fromY) * step / 4);
    }
    runCommand(command + " mouseup 1 2>/dev/null");
}

void SceneProcess::sendSignal(int signal) const {
    // The guard matters: kill with pid -1 would signal every process the user may signal.
    if (pid > 0) kill(pid, signal);
}

int SceneProcess::threadCount() const {
    if (pid <= 0) return 0;
    std::error_code error;
    int threads = 0;
    // Each entry of the task folder is one thread. The error_code forms end the loop without
    // throwing if the process vanishes during the scan.
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error), end;
         !error && it != end; it.increment(error)) {
        ++threads;
    }
    return threads;
}

int SceneProcess::waitForExit(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asks once more, so an exit just at the deadline still counts. After an earlier reaping the
    // stored status is returned again.
    return running() ? -1 : exitStatus;
}

std::string SceneProcess::output() const { return readFile(outputPath); }
