// Starting programs: by path, without a shell, detached, never waited for.
#pragma once
#include "platform/win_types.h"

// Starts the program at `devicePath` ("X.exe" runs the Linux executable "X";
// a bare name is looked for in "\" and then "\windows") with `commandLine`
// split at spaces into its arguments (null or empty: none).
// Returns FALSE when the path cannot be resolved or the program cannot be started.
BOOL CreateProcessW(const WCHAR* devicePath, const WCHAR* commandLine);

// A process that must not start programs (a replay, a test) installs an
// observer: every start is handed to it instead, and its answer is returned.
using ProcessStartObserver = BOOL (*)(const WCHAR* devicePath, const WCHAR* commandLine);
void SetProcessStartObserver(ProcessStartObserver observer);
