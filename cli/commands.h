// The subcommands of the tapora command. Each takes the arguments after its
// own name and returns the exit status: 0 done, 1 not found, 2 bad input.
#pragma once

int RunRegistryCommand(int argc, char** argv);
int RunSettingsCommand(int argc, char** argv);
int RunReplayCommand(int argc, char** argv);
int RunGlossaryCommand(int argc, char** argv);
int RunSlidesCommand(int argc, char** argv);
int RunPostCommand(int argc, char** argv);
int RunSipCommand(int argc, char** argv);

// Writes "tapora: <message>" on standard error and returns 2.
int UsageError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For the subcommands that read or write the exchange files, whose every line
// an unknown code page would empty: writes why and returns false when
// $TAPORA_CODEPAGE names no code page known here.
bool CodePageUsable();
