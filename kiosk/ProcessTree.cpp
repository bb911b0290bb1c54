#include "ProcessTree.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace kiosk {
namespace {

// Every process's parent, in one pass over /proc.
std::multimap<pid_t, pid_t> childrenByParent() {
    std::multimap<pid_t, pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0) continue;
        if (const pid_t parent = parentOf(static_cast<pid_t>(pid)); parent > 0) {
            children.emplace(parent, static_cast<pid_t>(pid));
        }
    }
    closedir(proc);
    return children;
}

}  // namespace

pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The name in parentheses may itself hold spaces and parentheses: the fields after it
    // start at the last ')'.
    const std::string::size_type nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) return 0;
    char state = 0;
    long parent = 0;
    if (std::sscanf(text.c_str() + nameEnd + 1, " %c %ld", &state, &parent) != 2) return 0;
    return static_cast<pid_t>(parent);
}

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
