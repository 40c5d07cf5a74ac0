// The library's face to the input-panel host: the exports DllGetClassObject and
// DllCanUnloadNow (declared as in com.h), the class factory and the
// input-method object, and the input-method information the host is given.
#pragma once
#include "platform/com.h"

// The menu's advisory-line items: stores the number of lines (0, 1 or 2),
// resizes the keyboard and tells the host the panel's new height.
void ChangeAdvisoryLines(int lines);

// After a settings reload: when the panel's scale on the screen changed
// ("Panel size"), tells the host its new rectangle, centred again; nothing
// otherwise, as for any other option.
void ReportPanelSize();
