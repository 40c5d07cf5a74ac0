// The virtual-key codes the keyboard sends, the hosts type and the companions'
// accelerators name, as the device's system numbers them.
#pragma once
#include "platform/win_types.h"

constexpr BYTE VK_BACK = 8;
constexpr BYTE VK_TAB = 9;
constexpr BYTE VK_RETURN = 13;
constexpr BYTE VK_SHIFT = 16;
constexpr BYTE VK_CONTROL = 17;
constexpr BYTE VK_MENU = 18;
constexpr BYTE VK_CAPITAL = 20;
constexpr BYTE VK_ESCAPE = 27;
constexpr BYTE VK_SPACE = 32;
constexpr BYTE VK_END = 35;
constexpr BYTE VK_HOME = 36;
constexpr BYTE VK_LEFT = 37;
constexpr BYTE VK_UP = 38;
constexpr BYTE VK_RIGHT = 39;
constexpr BYTE VK_DOWN = 40;
constexpr BYTE VK_INSERT = 45;
constexpr BYTE VK_DELETE = 46;
// Digits are their characters' codes, '0' (48) to '9' (57); letters their
// capitals', 'A' (65) to 'Z' (90).

// The punctuation keys of the US keyboard, each named by its two characters.
constexpr BYTE VK_OEM_1 = 186;       // ; :
constexpr BYTE VK_OEM_PLUS = 187;    // = +
constexpr BYTE VK_OEM_COMMA = 188;   // , <
constexpr BYTE VK_OEM_MINUS = 189;   // - _
constexpr BYTE VK_OEM_PERIOD = 190;  // . >
constexpr BYTE VK_OEM_2 = 191;       // / ?
constexpr BYTE VK_OEM_4 = 219;       // [ {
constexpr BYTE VK_OEM_5 = 220;       // \ |
constexpr BYTE VK_OEM_6 = 221;       // ] }
constexpr BYTE VK_OEM_7 = 222;       // ' "

// The character word sent under Ctrl for a character that has no Ctrl code.
constexpr UINT NoCtrlCode = 0xFFFFFFFF;
