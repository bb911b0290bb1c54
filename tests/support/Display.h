#pragma once
// Whether the tests have a display. The tests run under an X server started with -noreset
// (scripts/test): without it Xvfb resets whenever its last client leaves and refuses
// connections meanwhile, which fails tests that start one after another at random.

// True when DISPLAY names a display; display tests skip otherwise. A display that is named but
// does not answer is not a reason to skip: the test then fails where it uses it.
bool haveDisplay();
