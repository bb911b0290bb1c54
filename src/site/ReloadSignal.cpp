#include "ReloadSignal.h"

#include <signal.h>

namespace site {
namespace {

// A signal handler reaches nothing else: this flag is the one thing it and the frame loop share.
volatile sig_atomic_t reloadRequested = 0;

void onHangUp(int) { reloadRequested = 1; }

}  // namespace

void watchForReloadSignal() {
    struct sigaction action {};
    action.sa_handler = onHangUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
}

bool takeReloadRequest() {
    if (!reloadRequested) return false;
    reloadRequested = 0;
    return true;
}

}  // namespace site
