#pragma once
// A process's parent, read from /proc: the service notices look up their ancestors with it, and
// so does the kiosk session's process tree.

#include <sys/types.h>

// The parent of `pid`, 0 when it cannot be read (gone, or hidden from us).
pid_t ofGetParentPid(pid_t pid);
