// The pages the viewer has shown, for Back and Forward.
#pragma once
#include <string>
#include <vector>

#include "device/peghelp/help_paths.h"

// One place shown: a page (or the problem that stood in for it) and the
// anchor within it to scroll to (empty: the top).
struct HelpPlace {
    HelpLocation location;
    std::u16string fragment;
};

struct HelpHistory {
    std::vector<HelpPlace> places;
    size_t current = 0;  // index into `places`; meaningless while it is empty
};

// Makes `place` the current one: places after the current are dropped, as a
// browser drops its Forward list. Visiting the place already shown adds nothing.
void VisitHelpPlace(HelpHistory& history, const HelpPlace& place);

bool CanGoBack(const HelpHistory& history);
bool CanGoForward(const HelpHistory& history);

// Step to the previous or next place and return it; null (nothing changes)
// when there is none.
const HelpPlace* GoBack(HelpHistory& history);
const HelpPlace* GoForward(HelpHistory& history);
