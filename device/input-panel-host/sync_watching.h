// The host keeps the glossary synced with the sync folder while it runs:
// about a second after the folder or the glossary store changes (at most
// five while changes never pause), one sync (sync/sync_folder.h). A folder that goes away stops syncing with one
// message on standard error until it is back; the setting is read again
// every few seconds, so `tapora sync folder` takes effect in a running host.
#pragma once

// Starts watching; needs the application object. Once per process.
void StartSyncWatching();
