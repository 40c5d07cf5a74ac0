// Facts of the handheld, of its shell and of Tapora that several programs
// rely on, stated once: the screen, the shell's input-panel settings, the
// registry key of Tapora's own settings, and the window classes that other
// processes look for.
#pragma once
#include "platform/win_types.h"

// The handheld's screen in pixels: the simulated device's, and the most a
// companion takes when no host reports the visible desktop.
constexpr int HandheldScreenWidth = 480;
constexpr int HandheldScreenHeight = 640;

// The shell's input-panel settings, HKEY_CURRENT_USER "ControlPanel\Sip". Its
// REG_SZ value "DefaultIm" names the default input method's class identifier;
// the shell reads it with a buffer of DefaultImBytes, so a longer value is
// "more data" and names nothing.
inline constexpr WCHAR SipSettingsKeyPath[] = u"ControlPanel\\Sip";
inline constexpr WCHAR DefaultImValueName[] = u"DefaultIm";
constexpr DWORD DefaultImBytes = 512;

// The folder of the keyboard's 53 pictures. The keyboard reads them from
// "\windows\Tapora\Image\", the installer makes the folder and fills it as
// "\windows\Tapora\image": one folder, since device paths ignore case, in
// the two spellings the device's programs use.
inline constexpr WCHAR PictureFolder[] = u"\\windows\\Tapora\\Image\\";
inline constexpr WCHAR InstalledPictureFolder[] = u"\\windows\\Tapora\\image";

// The help viewer's page of contents, which the keyboard's Help item opens and
// the installer places in "\windows".
inline constexpr WCHAR HelpContentsPage[] = u"TaporaHelpContents.htm";

// The key below HKEY_CURRENT_USER that holds every key of Tapora's own; a
// literal, so that the keys below it are written as literals too:
// TAPORA_REGISTRY_ROOT u"\\Options".
#define TAPORA_REGISTRY_ROOT u"Software\\Norvane\\Tapora"

// Window classes (and titles) that processes find each other by.
inline constexpr WCHAR SipWindowClass[] = u"SipWndClass";              // the input-panel host's window
inline constexpr WCHAR ViewerWindowClass[] = u"Tapora Viewer";         // the glossary editor, also its title
inline constexpr WCHAR CustomizerWindowClass[] = u"Tapora Customizer";  // also the title's first part
inline constexpr WCHAR OptionsWindowClass[] = u"Dialog";               // the options sheet, a property sheet
inline constexpr WCHAR OptionsWindowTitle[] = u"Tapora Options";
