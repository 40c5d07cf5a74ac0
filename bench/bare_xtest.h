// The bare XTest typing that the benchmarks set the host's beside, on a
// connection of its own: only the requests a program typing those characters
// needs, with nothing kept between calls. Apart from the benchmarks' other
// code because Xlib's names (Window, None, Bool) clash with the window layer's.
#pragma once
#include <string>

// Connects to `displayName`; false when it cannot, the display has no XTEST
// or its map has no key of 'e' and no key code without symbols to lend.
bool OpenBareXTest(const char* displayName);
// One press and release of the key of 'e', then XSync.
void TypeBareKey();
// Typing `text` (Latin-1 characters, at most one of them missing from the
// map): that character gets the key code left without symbols (the lowest
// one, apart from any the host lends) by one keyboard-map change before its
// first press, then every key's press and release, then one XSync. The code
// keeps what it was given until the next call changes it again;
// CloseBareXTest gives it back its own symbols. False for a second
// character the map lacks, which would need a code of its own.
bool TypeBareText(const std::u32string& text);
void CloseBareXTest();
