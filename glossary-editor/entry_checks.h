// What the glossary editor does with an entry when the user saves it: the
// checks, in their order, and the changes made before it is stored.
#pragma once
#include "platform/win_types.h"

extern const WCHAR* const CannotSaveCaption;  // "Cannot save"

// The message of the first check the entry fails, or null when it may be saved:
// an empty short form, a short form holding a character it never holds, an
// empty expansion.
const WCHAR* EntryCheckMessage(const WCHAR* shortForm, const WCHAR* expansion);

// Brings a checked entry to stored form, in place: line feeds removed from the
// expansion (an edit field's CR LF becomes one CR), its character references
// resolved (a line feed one gives becoming the stored line break), the short
// form in lower case.
void PrepareEntryForSaving(WCHAR* shortForm, WCHAR* expansion);
