#include "device/input-panel-host/field_echo.h"

#include <deque>
#include <optional>

namespace {

// Echoes awaited at most: a burst of keystrokes as long as a long expansion;
// the oldest go first.
constexpr size_t AwaitedEchoes = 128;
// The text before the caret kept, at most (a field tells no more).
constexpr size_t KeptTextBytes = 4000;

struct FieldEcho {
    bool known = false;    // `expected` is what the field holds once it has taken everything typed
    std::string expected;
    std::deque<std::string> awaited;  // after each keystroke or commit not yet echoed, oldest first
    // The field's last report that was an echo: a field may tell the same state twice.
    std::optional<std::string> echoed;
};
// One per process: only one desktop is typed into.
FieldEcho Echo;

// Keeps the last KeptTextBytes of valid UTF-8 `text`, cut at a character.
void KeepTail(std::string& text) {
    if (text.size() <= KeptTextBytes) return;
    size_t start = text.size() - KeptTextBytes;
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    text.erase(0, start);
}

bool Fits(const std::string& state, const std::string& before, bool cut) {
    return state == before || (cut && state.ends_with(before));
}

// Whether `before` is what the field holds once it has taken everything, or
// one of the awaited echoes; the echoes before it are then spent.
bool SpendEcho(const std::string& before, bool cut) {
    if (Echo.known && Fits(Echo.expected, before, cut)) {
        Echo.awaited.clear();
        return true;
    }
    for (size_t i = 0; i < Echo.awaited.size(); ++i) {
        if (!Fits(Echo.awaited[i], before, cut)) continue;
        Echo.awaited.erase(Echo.awaited.begin(), Echo.awaited.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return true;
    }
    return false;
}

}  // namespace

void ExpectFieldText(const std::string& before) {
    Echo.known = true;
    Echo.expected = before;
    KeepTail(Echo.expected);
    Echo.awaited.clear();
    Echo.echoed.reset();
}

void ForgetFieldText() { Echo = FieldEcho(); }

bool FieldTextExpected() { return Echo.known; }

const std::string& ExpectedFieldText() { return Echo.expected; }

void ExpectTypedCharacter(char32_t ch) {
    if (!Echo.known) return;
    AppendUtf8(Echo.expected, ch);
    KeepTail(Echo.expected);
}

size_t ExpectTypedBackspace() {
    if (!Echo.known) return 0;
    const size_t bytes = LastCharacterBytes(Echo.expected);
    Echo.expected.resize(Echo.expected.size() - bytes);
    return bytes;
}

void AwaitFieldEcho() {
    if (!Echo.known) return;
    Echo.awaited.push_back(Echo.expected);
    if (Echo.awaited.size() > AwaitedEchoes) Echo.awaited.pop_front();
}

bool EchoOfOwnTyping(const std::string& before, bool cut, bool causedByHost) {
    if (SpendEcho(before, cut) || (Echo.known && causedByHost)) {
        // The field's account of the host's typing, taken quietly once nothing else is awaited.
        if (Echo.known && Echo.awaited.empty() && !cut) Echo.expected = before;
        Echo.echoed = before;
        return true;
    }
    if (Echo.echoed == before) return true;
    ExpectFieldText(before);
    return false;
}

void AppendUtf8(std::string& text, char32_t ch) {
    if (ch < 0x80) {
        text += static_cast<char>(ch);
    } else if (ch < 0x800) {
        text += static_cast<char>(0xC0 | (ch >> 6));
        text += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        text += static_cast<char>(0xE0 | (ch >> 12));
        text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (ch >> 18));
        text += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

size_t LastCharacterBytes(const std::string& text) {
    size_t bytes = 0;
    while (bytes < text.size() && (static_cast<unsigned char>(text[text.size() - 1 - bytes]) & 0xC0) == 0x80) ++bytes;
    return bytes < text.size() ? bytes + 1 : bytes;
}
