#pragma once
// The processes below one process, read from /proc: what the session has to end when it stops.

#include <sys/types.h>

#include <vector>

namespace kiosk {

// Every process whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid);

// Every process below `pid`, children before their own children.
std::vector<pid_t> descendantsOf(pid_t pid);

}  // namespace kiosk
