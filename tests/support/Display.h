#pragma once
// Whether the tests have a display, and one connection to it held for the whole test process.
//
// Without -noreset an X server (Xvfb under xvfb-run) resets whenever its last client leaves,
// and refuses connections while it does: the window code probes the display with a connection
// it closes at once, and the programs a test starts connect on their own. Holding a connection
// of our own keeps either from being the last client. Any test that links this file holds one
// from the start of the run (a GoogleTest environment); the first connection retries, as the
// previous test process may just have set off a reset.

// True when DISPLAY names a display; display tests skip otherwise. A display that is named but
// does not answer is not a reason to skip: the test then fails where it uses it.
bool haveDisplay();
