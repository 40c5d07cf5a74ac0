#include "device/input-panel-host/wayland_input_method.h"

#include <wayland-client.h>

#include <QStringDecoder>
#include <QTimer>
#include <cstdio>
#include <string>

#include "device/input-panel-host/field_echo.h"
#include "device/input-panel-host/wayland_connection.h"
#include "platform/text_field.h"
#include "protocols/input-method-unstable-v2-client-protocol.h"

namespace {

// zwp_text_input_v3's content purposes and hints, as the field declares them.
constexpr uint32_t DigitsPurpose = 2, NumberPurpose = 3, PhonePurpose = 4, UrlPurpose = 5, EmailPurpose = 6,
                   PasswordPurpose = 8, PinPurpose = 9;
constexpr uint32_t HiddenTextHint = 0x40, SensitiveDataHint = 0x80;
// zwp_text_input_v3's change cause: the input method's own commit.
constexpr uint32_t InputMethodCause = 0;

// A message carries at most this much text.
constexpr size_t LargestCommitBytes = 4000;
// The keyboard is told the tail of the text before the caret, this long at most.
constexpr size_t TextBeforeCaretUnits = 256;

// The field as the events describe it; what comes before done is pending.
struct FieldState {
    bool active = false;
    bool activated = false;        // an activate came (a field took the focus anew)
    bool surroundingKnown = false;  // `before` is the field's text before the caret
    std::string before;            // UTF-8
    uint32_t cause = InputMethodCause;
    uint32_t hint = 0;
    uint32_t purpose = 0;
};

// The seat's input method and what the host queued for the field (what the
// field should hold is field_echo.h's); one per process, user-interface
// thread only.
struct InputMethod {
    zwp_input_method_v2* method = nullptr;
    uint32_t dones = 0;  // done events received: the serial of every commit
    FieldState pending, current;
    std::string queued;        // text to commit next
    uint32_t deleteBytes = 0;  // before the caret, deleted at the next commit
    bool commitQueued = false;
    FieldFocusHandler handler = nullptr;
};
InputMethod Method;

bool IsPassword(const FieldState& field) {
    return field.purpose == PasswordPurpose || field.purpose == PinPurpose ||
           (field.hint & (HiddenTextHint | SensitiveDataHint)) != 0;
}

TextPurpose PurposeOf(const FieldState& field) {
    if (IsPassword(field)) return TextPurpose::Password;
    switch (field.purpose) {
        case DigitsPurpose:
        case NumberPurpose:
        case PhonePurpose: return TextPurpose::Digits;
        case UrlPurpose:
        case EmailPurpose: return TextPurpose::Address;
        default: return TextPurpose::Normal;
    }
}

// `text` as UTF-16, its last TextBeforeCaretUnits units (a pair never split).
std::u16string TailOf(const std::string& text) {
    const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    qsizetype start = whole.size() > qsizetype{TextBeforeCaretUnits} ? whole.size() - TextBeforeCaretUnits : 0;
    if (start > 0 && whole.at(start).isLowSurrogate()) ++start;
    return whole.mid(start).toStdU16String();
}

void Tell(FieldFocus focus) {
    if (Method.handler) Method.handler(focus);
}

// The keyboard hears of the field as the host knows it now; a password's text
// is never handed on.
void ReportField() {
    TextField field;
    field.known = Method.current.active;
    field.purpose = PurposeOf(Method.current);
    field.surroundingKnown = field.known && Method.current.surroundingKnown;
    if (field.surroundingKnown) field.textBeforeCaret = TailOf(ExpectedFieldText());
    SetFocusedTextField(field);
}

// The state gathered since the last done takes effect. The keyboard hears of
// a field taking or losing the focus, of a new purpose, and of text or a
// caret changed by other means than the host's own commits.
void ApplyState() {
    FieldState next = Method.pending;
    Method.pending.activated = false;
    // Nothing of a password stays with the host.
    if (IsPassword(next)) {
        next.surroundingKnown = false;
        next.before.clear();
        Method.pending.before.clear();
    }
    const FieldState previous = Method.current;
    Method.current = next;
    if (!next.active) {
        ForgetFieldText();
        Method.queued.clear();
        Method.deleteBytes = 0;
        if (previous.active) {
            ReportField();
            Tell(FieldFocus::Lost);
        }
        return;
    }
    if (next.activated || !previous.active) {
        ExpectFieldText(next.before);
        ReportField();
        Tell(FieldFocus::Taken);
        return;
    }
    // Text told for the first time, or told no more, is the field's as it says.
    bool moved = next.surroundingKnown != previous.surroundingKnown;
    if (moved)
        ExpectFieldText(next.before);
    else if (next.surroundingKnown)
        moved = !EchoOfOwnTyping(next.before, false, next.cause == InputMethodCause);
    if (moved || PurposeOf(next) != PurposeOf(previous)) ReportField();
}

void Activate(void*, zwp_input_method_v2*) {
    Method.pending = FieldState();
    Method.pending.active = true;
    Method.pending.activated = true;
}
void Deactivate(void*, zwp_input_method_v2*) { Method.pending.active = false; }

// Text that is not UTF-8, a caret outside it or within a character, or a
// selection: the text is not known, and Backspace goes as a key.
void SurroundingText(void*, zwp_input_method_v2*, const char* text, uint32_t cursor, uint32_t anchor) {
    const std::string whole = text ? text : "";
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded =
        decoder(QByteArrayView(whole.data(), static_cast<qsizetype>(whole.size())));
    const bool fits = !decoder.hasError() && cursor <= whole.size() && anchor == cursor &&
                      (cursor == whole.size() || (static_cast<unsigned char>(whole[cursor]) & 0xC0) != 0x80);
    Method.pending.surroundingKnown = fits;
    Method.pending.before = fits ? whole.substr(0, cursor) : std::string();
}
void TextChangeCause(void*, zwp_input_method_v2*, uint32_t cause) { Method.pending.cause = cause; }
void ContentType(void*, zwp_input_method_v2*, uint32_t hint, uint32_t purpose) {
    Method.pending.hint = hint;
    Method.pending.purpose = purpose;
}
void Done(void*, zwp_input_method_v2*) {
    // What was typed for the state before this one goes first, under its serial.
    CommitWaylandText();
    ++Method.dones;
    ApplyState();
}

// Another program is the seat's input method: the virtual keyboard types everything.
void Unavailable(void*, zwp_input_method_v2*) {
    std::fprintf(stderr,
                 "input-panel-host: another input method holds the Wayland seat; Tapora types with its virtual "
                 "keyboard\n");
    StopWaylandInputMethod();
    Tell(FieldFocus::Unknowable);
}

const zwp_input_method_v2_listener MethodListener = {Activate,    Deactivate, SurroundingText, TextChangeCause,
                                                     ContentType, Done,       Unavailable};

// One commit of at most LargestCommitBytes of text, split at a character.
void CommitPiece(std::string_view& text) {
    size_t size = text.size() < LargestCommitBytes ? text.size() : LargestCommitBytes;
    while (size < text.size() && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    if (size > 0) zwp_input_method_v2_commit_string(Method.method, std::string(text.substr(0, size)).c_str());
    zwp_input_method_v2_commit(Method.method, Method.dones);
    text.remove_prefix(size);
}

void CommitQueued() {
    Method.commitQueued = false;
    CommitWaylandText();
    FlushWayland();
}

}  // namespace

bool StartWaylandInputMethod() {
    const WaylandGlobals& wayland = Wayland();
    const FieldFocusHandler handler = Method.handler;
    Method = InputMethod();
    Method.handler = handler;
    if (wayland.inputMethodManager == nullptr || wayland.seat == nullptr) return false;
    Method.method = zwp_input_method_manager_v2_get_input_method(wayland.inputMethodManager, wayland.seat);
    zwp_input_method_v2_add_listener(Method.method, &MethodListener, nullptr);
    // A seat that has an input method already says so at once: told before anything is typed.
    [[maybe_unused]] const bool answered = RoundTripWayland();
    return Method.method != nullptr;
}

void StopWaylandInputMethod() {
    CommitWaylandText();
    const bool wasActive = Method.current.active;
    if (Method.method) zwp_input_method_v2_destroy(Method.method);
    Method.method = nullptr;
    Method.current = FieldState();
    Method.pending = FieldState();
    ForgetFieldText();
    if (wasActive) ReportField();
}

bool WaylandInputMethodHeld() { return Method.method != nullptr; }

bool WaylandFieldActive() { return Method.method != nullptr && Method.current.active; }

void QueueFieldCharacter(char32_t ch) {
    AppendUtf8(Method.queued, ch);
    if (Method.current.surroundingKnown) ExpectTypedCharacter(ch);
    if (Method.commitQueued) return;
    Method.commitQueued = true;
    QTimer::singleShot(0, CommitQueued);
}

bool QueueFieldBackspace() {
    // Nothing known before the caret: the field may hold more than it told.
    if (!Method.current.surroundingKnown || (Method.queued.empty() && ExpectedFieldText().empty())) return false;
    const size_t bytes = ExpectTypedBackspace();
    if (!Method.queued.empty())
        Method.queued.resize(Method.queued.size() - LastCharacterBytes(Method.queued));
    else
        Method.deleteBytes += static_cast<uint32_t>(bytes);
    if (!Method.commitQueued) {
        Method.commitQueued = true;
        QTimer::singleShot(0, CommitQueued);
    }
    return true;
}

void CommitWaylandText() {
    if (Method.queued.empty() && Method.deleteBytes == 0) return;
    if (Method.method != nullptr && Method.current.active) {
        if (Method.deleteBytes > 0) zwp_input_method_v2_delete_surrounding_text(Method.method, Method.deleteBytes, 0);
        std::string_view text = Method.queued;
        do CommitPiece(text);
        while (!text.empty());
        if (Method.current.surroundingKnown) AwaitFieldEcho();
    }
    Method.queued.clear();
    Method.deleteBytes = 0;
}

void SetFieldFocusHandler(FieldFocusHandler handler) { Method.handler = handler; }
