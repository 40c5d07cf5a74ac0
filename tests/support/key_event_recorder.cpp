#include "tests/support/key_event_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>

HRESULT KeyEventRecorder::QueryInterface(REFIID, void** object) {
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT KeyEventRecorder::SetImInfo(IMINFO* info) {
    imInfos.push_back(*info);
    return S_OK;
}

HRESULT KeyEventRecorder::SendVirtualKey(BYTE vk, DWORD flags) {
    events.push_back({false, vk, flags, 0});
    return S_OK;
}

HRESULT KeyEventRecorder::SendCharEvents(UINT vk, UINT keyFlags, UINT count, UINT* shiftStates,
                                          UINT* characters) {
    for (UINT i = 0; i < count; ++i) {
        EXPECT_EQ(shiftStates[i], keyFlags) << "the shift state repeats the key flags";
        events.push_back({true, vk, keyFlags, characters[i]});
    }
    return S_OK;
}

HRESULT KeyEventRecorder::SendString(const WCHAR*, DWORD) {
    ADD_FAILURE() << "SendString is never used";
    return S_OK;
}

namespace {

std::string CharacterName(UINT word) {
    switch (word) {
    case 8: return "BS";
    case 9: return "TAB";
    case 13: return "CR";
    case 32: return "SP";
    default: break;
    }
    if (word > 32 && word < 127) return std::string(1, static_cast<char>(word));
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", word);
    return name;
}

std::string CursorName(UINT vk) {
    switch (vk) {
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    default: return "vk" + std::to_string(vk);
    }
}

std::string ModifierName(UINT vk) {
    switch (vk) {
    case 16: return "Shift";
    case 17: return "Ctrl";
    case 18: return "Alt";
    case 20: return "Caps";
    default: return "";
    }
}

constexpr UINT ModifierFlags = KeyShiftAnyShiftFlag | KeyShiftAnyCtrlFlag | KeyShiftAnyAltFlag;

}  // namespace

std::string KeyEventRecorder::Words() const {
    std::string out;
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        std::string word;
        if (!e.character) {
            const std::string modifier = ModifierName(e.vk);
            if (!modifier.empty() && (e.flags == 4 || e.flags == 6)) {
                word = (e.flags == 4 ? "+" : "-") + modifier;
            } else if (e.flags == 4 && i + 1 < events.size() && !events[i + 1].character &&
                       events[i + 1].vk == e.vk && events[i + 1].flags == 6) {
                word = e.vk == 27 ? "Esc" : e.vk == 46 ? "Del" : "vk" + std::to_string(e.vk);
                ++i;
            } else {
                word = "unpaired";
            }
        } else {
            const bool pairs = (e.flags & KeyStateDownFlag) != 0 && i + 1 < events.size() &&
                               events[i + 1].character && events[i + 1].vk == e.vk &&
                               events[i + 1].word == e.word &&
                               events[i + 1].flags == (KeyShiftNoCharacterFlag | (e.flags & ModifierFlags));
            if (!pairs) {
                word = "unpaired";
            } else {
                ++i;
                if (e.flags & KeyShiftAnyShiftFlag) word += "Shift+";
                if (e.flags & KeyShiftAnyAltFlag) word += "Alt+";
                const bool noCharacter = (e.flags & KeyShiftNoCharacterFlag) != 0;
                if (e.flags & KeyShiftAnyCtrlFlag) {
                    word += "^";
                    if (noCharacter && e.word != 0xFFFFFFFF) word += CursorName(e.vk);
                    else if (noCharacter) word += "none";
                    else if (e.word >= 1 && e.word <= 26) word += static_cast<char>('a' + e.word - 1);
                    else word += std::to_string(e.word);
                } else {
                    word += noCharacter ? CursorName(e.vk) : CharacterName(e.word);
                }
            }
        }
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

std::vector<std::string> KeyEventRecorder::Lines() const {
    std::vector<std::string> lines;
    char line[64];
    for (const Event& e : events) {
        if (e.character)
            std::snprintf(line, sizeof line, "char %X %X", e.word, e.flags);
        else
            std::snprintf(line, sizeof line, "vk %u %s", e.vk, (e.flags & KEYEVENTF_KEYUP) ? "up" : "down");
        lines.push_back(line);
    }
    return lines;
}

std::u16string KeyEventRecorder::Typed() const {
    std::u16string typed;
    for (const Event& e : events) {
        if (e.character && (e.flags & KeyStateDownFlag) && !(e.flags & KeyShiftNoCharacterFlag))
            typed += static_cast<char16_t>(e.word);
    }
    return typed;
}
