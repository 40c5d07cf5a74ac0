// The text field that has the focus, as the desktop host learns it from the
// display: the input-method protocol on Wayland, the accessibility bus on X11.
// The handheld tells nothing of the sort; there no field is known and the
// keyboard follows only what it typed itself. Process-wide state, touched only
// on the host's user-interface thread (the keyboard library runs there too).
#pragma once
#include <string>

// What the field is for, as its application declares it.
enum class TextPurpose {
    Normal,
    Password,  // passwords and PINs: no suggestion, no learning, no trace of the text
    Digits,    // numbers, digits, a phone number: the numbers panel first
    Address,   // e-mail addresses and URLs: no automatic space after an expansion
};

struct TextField {
    bool known = false;                     // a field has the focus and the host knows it
    TextPurpose purpose = TextPurpose::Normal;
    bool surroundingKnown = false;          // textBeforeCaret is what the field holds
    std::u16string textBeforeCaret;         // the field's text up to the caret (its tail only)
};

// The field as the host last reported it; `known` false when none is.
const TextField& FocusedTextField();

// Replaces the record, then calls the observer (if one is set). Called by the
// host when a field takes or loses the focus, its purpose changes, or its text
// or caret changes by other means than what the keyboard typed: the keyboard
// takes every call as the field's word being the one textBeforeCaret ends
// with, so a change its own typing made is best left untold (told late, it
// would take back what was typed since). A password's text is never told.
void SetFocusedTextField(const TextField& field);

// The keyboard's hook: called after every SetFocusedTextField. Null stops it.
using TextFieldObserver = void (*)();
void SetTextFieldObserver(TextFieldObserver observer);
