#pragma once
// SIGHUP asks for the settings file to be read again. The handler only notes the request; the
// frame loop takes it between frames, where re-reading and applying are safe.

namespace site {

// Installs the handler; before any window, so an early SIGHUP does not end the program.
void watchForReloadSignal();
// Whether a SIGHUP came since the last call.
bool takeReloadRequest();

}  // namespace site
