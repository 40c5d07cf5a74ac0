// The subcommands of the tapora command. Each takes the arguments after its
// own name and returns the exit status: 0 done, 1 not found, 2 bad input.
// Each one's usage (its synopsis and help) is defined beside it.
#pragma once

#include "platform/command_line.h"

int RunRegistryCommand(int argc, char** argv);
int RunSettingsCommand(int argc, char** argv);
int RunReplayCommand(int argc, char** argv);
int RunGlossaryCommand(int argc, char** argv);
int RunSlidesCommand(int argc, char** argv);
int RunPostCommand(int argc, char** argv);
int RunSipCommand(int argc, char** argv);
int RunPanelCommand(int argc, char** argv);
int RunWordsCommand(int argc, char** argv);
int RunSyncCommand(int argc, char** argv);

extern const CommandUsage RegistryUsage;
extern const CommandUsage SettingsUsage;
extern const CommandUsage ReplayUsage;
extern const CommandUsage GlossaryUsage;
extern const CommandUsage SlidesUsage;
extern const CommandUsage PostUsage;
extern const CommandUsage SipUsage;
extern const CommandUsage PanelUsage;
extern const CommandUsage WordsUsage;
extern const CommandUsage SyncUsage;

// For the subcommands that read or write the exchange files, whose every line
// an unknown code page would empty: writes why and returns false when
// $TAPORA_CODEPAGE names no code page known here.
[[nodiscard]] bool CodePageUsable();
