// The focused field's echo of the host's own typing: the text before the
// caret the field should hold once it has taken everything the host typed,
// and what it should have held after each keystroke or commit it has not
// echoed yet. A field tells its text late, and a report of a state the host
// typed through is no news for the keyboard (told, it would take back what
// was typed since); only changes by other means are. Both desktops keep it:
// the Wayland input method for its commits, the X11 keys for their
// keystrokes, and the X11 accessibility bus reads against it. Text is UTF-8.
// Process-wide, user-interface thread only.
#pragma once
#include <cstddef>
#include <string>

// The field told its text before the caret: what the host types from now on
// is expected after it, and nothing earlier is awaited any more.
void ExpectFieldText(const std::string& before);
// No field, one whose text is not told (a password), or a key whose effect
// on the text only the field knows (an arrow, Enter, a Ctrl command; the
// keyboard starts its word afresh then): nothing is expected or awaited, and
// whatever the field tells next is news.
void ForgetFieldText();
// Whether the text before the caret is known (ExpectFieldText, and nothing
// forgotten since), and what it is then.
bool FieldTextExpected();
const std::string& ExpectedFieldText();

// The host typed `ch`, or a Backspace, into the field; a Backspace returns
// the bytes it takes from the known text (0 when none is known before the
// caret: the field may hold more than it told).
void ExpectTypedCharacter(char32_t ch);
size_t ExpectTypedBackspace();
// What the field should hold now goes to the field (a keystroke pressed, a
// commit sent): its echo is awaited.
void AwaitFieldEcho();

// The field reports `before` as its text before the caret (`cut`: only the
// tail of a longer text; `causedByHost`: the field says the host's own
// typing made the change). True when that is the echo of the host's typing,
// which the keyboard need not hear; false when the text changed by other
// means, and it is then what the host expects from.
bool EchoOfOwnTyping(const std::string& before, bool cut, bool causedByHost);

// UTF-8 text as the hosts keep it: `ch` appended; the bytes of the last
// character of valid `text` (0 when empty).
void AppendUtf8(std::string& text, char32_t ch);
size_t LastCharacterBytes(const std::string& text);
