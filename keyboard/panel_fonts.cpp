#include "keyboard/panel_fonts.h"

#include <algorithm>
#include <iterator>

namespace {

struct FontRow {
    LONG points;
    LONG weight;
};
// In PanelFont order: small, small bold, line (advisory lines), medium bold, title.
constexpr FontRow FontRows[PanelFontCount] = {
    {8, FW_NORMAL}, {8, FW_BOLD}, {9, FW_BOLD}, {10, FW_BOLD}, {14, FW_BOLD},
};

constexpr WCHAR FaceName[] = u"Tahoma";

// Between CreateFonts and DeleteFonts; the boxes and the About box use them.
HFONT Fonts[PanelFontCount] = {};

}  // namespace

void CreateFonts(HWND keyboardWindow) {
    const int dotsPerInch = GetDeviceCaps(GetWindowSurface(keyboardWindow), LOGPIXELSY);
    for (int i = 0; i < PanelFontCount; ++i) {
        LOGFONTW font = {};
        // Points to pixels, truncated toward zero: 8 points at 96 dots per inch is 10 pixels.
        font.lfHeight = -(FontRows[i].points * dotsPerInch / 72);
        font.lfWeight = FontRows[i].weight;
        font.lfPitchAndFamily = FF_SWISS;
        std::copy(std::begin(FaceName), std::end(FaceName), font.lfFaceName);
        Fonts[i] = CreateFontIndirectW(&font);
    }
}

void DeleteFonts() {
    for (HFONT& font : Fonts) {
        if (font != nullptr) DeleteObject(font);
        font = nullptr;
    }
}

HFONT PanelFontHandle(PanelFont font) { return Fonts[font]; }
