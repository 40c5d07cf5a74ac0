#include "platform/text_field.h"

namespace {
// The focused field and the keyboard's observer; set and read on the host's
// user-interface thread only, shared by the host and the keyboard library it loads.
TextField focused;
TextFieldObserver observer = nullptr;
}  // namespace

const TextField& FocusedTextField() { return focused; }

void SetFocusedTextField(const TextField& field) {
    focused = field;
    if (observer) observer();
}

void SetTextFieldObserver(TextFieldObserver newObserver) { observer = newObserver; }
