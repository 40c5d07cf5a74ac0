// The device's default input method: the shell's "DefaultIm" value under
// HKEY_CURRENT_USER "ControlPanel\Sip", chosen on the Other page's combo box
// among the installed input methods. The key is opened, never created.
#pragma once
#include "options/options_sheet.h"
#include "platform/device_constants.h"  // SipSettingsKeyPath, DefaultImValueName, DefaultImBytes


// Lists every installed input method's name and shows the current default's
// name when the stored identifier names an installed one.
void InitialiseDefaultInputMethod(SheetPage& page);

// Writes the identifier of the first input method, in enumeration order, whose
// name is the chosen item's; nothing when no item was chosen or none matches.
void ApplyDefaultInputMethod(SheetPage& page);
