// tapora panel show|hide|toggle: the running input-panel host shows or hides
// its panel, so that a desktop can bind the keyboard to a button or a gesture.
#include <cstring>

#include "cli/commands.h"
#include "platform/shell.h"
#include "platform/window.h"

const CommandUsage PanelUsage = {
    "tapora panel",
    "tapora panel show|hide|toggle",
    R"(Shows or hides the input panel of the running input-panel host, as its
panel button and the keyboard's hide key do:

  show     shows the panel
  hide     hides it
  toggle   hides it when it is shown, shows it when it is hidden

Exit status: 0 done; 1 no input-panel host is running, or it did not
answer; 2 a bad command line.)"};

namespace {

struct PanelAction {
    const char* name;
    SipPanelShowing showing;
};
constexpr PanelAction PanelActions[] = {
    {"show", SipPanelShow}, {"hide", SipPanelHide}, {"toggle", SipPanelToggle}};

}  // namespace

int RunPanelCommand(int argc, char** argv) {
    if (argc < 1) return UsageError(PanelUsage, nullptr, "no action given");
    const PanelAction* action = nullptr;
    for (const PanelAction& candidate : PanelActions) {
        if (std::strcmp(argv[0], candidate.name) == 0) action = &candidate;
    }
    if (action == nullptr) return UsageError(PanelUsage, nullptr, "unknown action \"%s\"", argv[0]);
    if (argc != 1) return UsageError(PanelUsage, action->name, "takes no arguments");
    HWND host = FindWindowW(SipWindowClass, nullptr);
    if (host == nullptr) return ReportError(PanelUsage, action->name, 1, "no input-panel host is running");
    if (!SendMessageW(host, SipHostShowPanel, action->showing, 0)) {
        return ReportError(PanelUsage, action->name, 1, "the input-panel host did not answer");
    }
    return 0;
}
