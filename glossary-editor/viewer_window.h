// The glossary editor's main window on Qt: the window of class and title
// "Tapora Viewer" with its list, menu bar and dialogs. It only wires Qt widgets
// to the commands of glossary_editor.h.
#pragma once
#include <string>

#include "platform/window.h"

bool RegisterViewerClass();
void UnregisterViewerClass();

// Creates the main window (the fonts of CreateEditorFonts must exist); its
// list fills from the glossary once the event loop runs. Null when the
// glossary cannot be opened for lack of memory (the user has been told).
HWND CreateViewerWindow();

// Once the list has loaded, saves a picture of the window as PNG to `path` and
// closes the window: a look at it without a screen.
void PictureViewerWhenLoaded(const std::string& path);
