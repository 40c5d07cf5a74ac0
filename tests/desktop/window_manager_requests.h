// What a test asks of the X server and its window manager beside the
// fixture, in a file of its own: Xlib's Window would clash with the window
// layer's in a test that uses both.
#pragma once
#include <vector>

struct _XDisplay;

// A CARDINAL property of a window (up to 16 values); empty when it has none.
std::vector<long> CardinalProperty(_XDisplay* display, unsigned long window, const char* property);

// Asks the window manager to maximise a client, as its maximise button does.
void AskToMaximise(_XDisplay* display, unsigned long client);
