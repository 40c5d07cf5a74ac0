// The device's sync folder, kept in the registry under
// "Software\Norvane\Tapora\Sync": the folder a file-sync tool carries between
// the user's devices (a Linux path, empty while sync is off), and whether the
// options travel with the glossary. Read here so that the options program
// shows what the sync service uses.
#pragma once
#include <string>

extern const char16_t* const SyncKeyPath;

// False when the registry cannot be read; `folder` is empty when none is set.
bool ReadSyncFolder(std::u16string& folder);
// An empty folder turns sync off. False when the registry cannot be written.
bool WriteSyncFolder(const std::u16string& folder);

// Whether the options (the settings master table's values) travel too: off
// unless the user turned them on.
bool ReadSyncSettings();
bool WriteSyncSettings(bool on);
