// The X desktop's focused text field, as its applications tell the session's
// accessibility bus (AT-SPI): what the field is for and the text before its
// caret go to the keyboard (platform/text_field.h), and with auto-show the
// panel is shown while a field has the focus and hidden a moment after none
// has. The bus's events come through GLib's main context, which Qt's event
// loop runs on the user-interface thread. Process-wide, that thread only.
#pragma once

// Starts listening once the host's QApplication exists; the events come once
// its event loop runs. `trace` prints each field reported, and what
// auto-show does with the panel, on standard output. False when the bus cannot be reached or
// the event loop is not GLib's: it says so on one line of standard error when
// `autoShow` or `trace` asked for the fields, and the keyboard types as before.
bool FollowAccessibleFocus(bool autoShow, bool trace);

// Stops listening and forgets the field; harmless when not following.
void StopFollowingAccessibleFocus();

// Auto-show for a start without --auto-show (the menu entry's): the user's
// stored choice, "Auto show" under the keyboard's key (1 on, 0 off); off when
// none is stored, and when what is stored is not one of those (said on one
// line of standard error).
bool StoredAutoShow();
