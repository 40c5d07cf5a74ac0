// The bare XTest typing that the benchmarks set the host's beside, on a
// connection of its own. Apart from the benchmarks' other code because
// Xlib's names (Window, None, Bool) clash with the window layer's.
#pragma once

// Connects to `displayName`; false when it cannot or the display has no XTEST.
bool OpenBareXTest(const char* displayName);
// One press and release of the key of 'e', then XSync.
void TypeBareKey();
void CloseBareXTest();
