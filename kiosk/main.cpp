// kiosk-session COMMAND [ARGUMENT...]
// The kiosk unit's main process: runs COMMAND (the compositor with the scene) as KioskSession.h
// describes and ends with its status.
#include "KioskSession.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(argc < 2 ? stderr : stdout, "usage: %s COMMAND [ARGUMENT...]\n", argv[0]);
        return argc < 2 ? 2 : 0;
    }
    std::vector<std::string> command(argv + 1, argv + argc);
    if (command.front() == "--") command.erase(command.begin());
    return kiosk::KioskSession(std::move(command)).run();
}
