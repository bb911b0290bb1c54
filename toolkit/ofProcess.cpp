#include "ofProcess.h"

#include <cstdio>
#include <fstream>
#include <string>

pid_t ofGetParentPid(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The fourth field, after the name in parentheses, which may itself hold spaces and
    // parentheses: the fields after it start at the last ')'.
    const std::string::size_type nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) return 0;
    char state = 0;
    long parent = 0;
    if (std::sscanf(text.c_str() + nameEnd + 1, " %c %ld", &state, &parent) != 2) return 0;
    return static_cast<pid_t>(parent);
}
