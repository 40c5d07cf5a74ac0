/*
 * Keeps the visited places in one list, with an index marking the place shown: a visit cuts the
 * list after the index and appends, while Back and Forward only move the index.
 */
#include "device/peghelp/help_history.h"

namespace {
bool SamePlace(const HelpPlace& a, const HelpPlace& b) {
    return a.location.found == b.location.found && a.location.linuxPath == b.location.linuxPath &&
           a.location.problem == b.location.problem && a.fragment == b.fragment;
}
}  // namespace

void VisitHelpPlace(HelpHistory& history, const HelpPlace& place) {
    if (!history.places.empty()) {
        if (SamePlace(history.places[history.current], place)) return;
        // With places A, B, C and current 1, visiting D leaves A, B, D and current 2.
        history.places.resize(history.current + 1);
    }
    history.places.push_back(place);
    history.current = history.places.size() - 1;
}

bool CanGoBack(const HelpHistory& history) { return !history.places.empty() && history.current > 0; }

// Written as an addition because size() - 1 would wrap on an empty list.
bool CanGoForward(const HelpHistory& history) { return history.current + 1 < history.places.size(); }

const HelpPlace* GoBack(HelpHistory& history) {
    if (!CanGoBack(history)) return nullptr;
    return &history.places[--history.current];
}

const HelpPlace* GoForward(HelpHistory& history) {
    if (!CanGoForward(history)) return nullptr;
    return &history.places[++history.current];
}
