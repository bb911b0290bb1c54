/*
 * Finds child processes by reading the parent of each numbered entry in /proc. Both lookups build
 * a fresh parent-to-child map per call, so their results are snapshots: a process may end or start
 * right after.
 */
#include "ProcessTree.h"

#include "ofProcess.h"

#include <dirent.h>

#include <cstdlib>
#include <map>

namespace kiosk {
namespace {

// Every process's parent, in one pass over /proc.
std::multimap<pid_t, pid_t> childrenByParent() {
    std::multimap<pid_t, pid_t> children;
    DIR* proc = opendir("/proc");
    // An unreadable /proc looks like a system without processes, so callers get an empty list and
    // no error.
    if (!proc) return children;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Names such as "self" stop strtol() before their end and are skipped.
        if (*end != '\0' || pid <= 0) continue;
        if (const pid_t parent = ofGetParentPid(static_cast<pid_t>(pid)); parent > 0) {
            children.emplace(parent, static_cast<pid_t>(pid));
        }
    }
    closedir(proc);
    return children;
}

}  // namespace

std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> found;
    const auto all = childrenByParent();
    for (auto [first, last] = all.equal_range(pid); first != last; ++first) found.push_back(first->second);
    return found;
}

std::vector<pid_t> descendantsOf(pid_t pid) {
    const auto all = childrenByParent();
    std::vector<pid_t> found;
    std::vector<pid_t> parents{pid};
    // Goes down one level per round: with 20 and 30 under 10, and 40 under 20, the result for 10
    // is 20, 30, 40.
    while (!parents.empty()) {
        std::vector<pid_t> next;
        for (const pid_t parent : parents) {
            for (auto [first, last] = all.equal_range(parent); first != last; ++first) {
                found.push_back(first->second);
                next.push_back(first->second);
            }
        }
        parents.swap(next);
    }
    return found;
}

}  // namespace kiosk
