// The customizer's window on Qt: the main window of class "Tapora Customizer"
// with its list and menu bar, the editor dialog, the file dialogs. Every
// command's checks and texts are customizer_logic's; this only wires them up.
#pragma once
#include "platform/window.h"

// Control ids of the main window and of dialog 111, the editor.
constexpr int SlideListId = 2;
constexpr int EditorDialogId = 111;
constexpr int EditorLetterLabelId = 1000;
constexpr int EditorTextLabelId = 1001;
constexpr int EditorLetterBoxId = 1002;
constexpr int EditorTextBoxId = 1003;

// Makes the fonts, registers the class and creates the main window editing
// `slideCode` (0 to 15). Null when the window cannot be made.
HWND StartCustomizerWindow(int slideCode);
// After the main window is gone: unregisters the class and frees the fonts.
void EndCustomizer();

// The program once its QApplication runs: brings a running customizer to the
// front instead of starting a second, else edits `slideCode` (0 to 15) until
// the window closes. Returns the exit code.
int RunCustomizer(int slideCode);
