// How a window's client pixels lie on the screen, in plain numbers: the
// window layer scales a window's widget by it (SetWindowScale, window.h), and
// the keyboard's geometry measures the panel's place on the screen with it.
#pragma once
#include <cmath>

// How a window's client pixels lie on the screen: each takes numerator /
// denominator of the screen's pixels (both positive).
struct WindowScale {
    int numerator = 1;
    int denominator = 1;
};
constexpr bool SameScale(WindowScale a, WindowScale b) {
    return static_cast<long long>(a.numerator) * b.denominator == static_cast<long long>(b.numerator) * a.denominator;
}
// The screen pixel where client pixel `client` begins, counted from the
// client area's origin: client pixel c covers screen pixels ScaleToScreen(c)
// up to ScaleToScreen(c + 1) - 1, so no screen pixel belongs to two.
constexpr int ScaleToScreen(WindowScale scale, int client) {
    const long long scaled = static_cast<long long>(client) * scale.numerator;
    const long long quotient = scaled / scale.denominator;
    return static_cast<int>(scaled % scale.denominator > 0 ? quotient + 1 : quotient);
}
// The client pixel holding screen position `screen` (a fraction where the
// display's pixels are finer than the screen's): the one whose screen pixels
// ScaleToScreen gives.
inline int ScaleFromScreen(WindowScale scale, double screen) {
    return static_cast<int>(std::floor(screen * scale.denominator / scale.numerator));
}
