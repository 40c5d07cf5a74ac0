#include "device/input-panel-host/start_failure.h"

#include <cstdio>

#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/window.h"

void ReportStartFailure(const std::string& line, const std::string& text) {
    std::fprintf(stderr, "input-panel-host: %s\n", line.c_str());
    // Without a display the box would only repeat the line.
    if (!HasInteractiveDisplay()) return;
    MessageBoxW(nullptr, Utf8ToUtf16(text).c_str(), u"Tapora Keyboard", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
