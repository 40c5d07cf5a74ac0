/*
 * Tests an entry's texts without changing them, then rewrites them in the caller's own buffers.
 */
#include "glossary-editor/entry_checks.h"

#include "glossary/exchange_text.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"
#include "glossary/expansion_macros.h"

const WCHAR* const CannotSaveCaption = u"Cannot save";

const WCHAR* EntryCheckMessage(const WCHAR* shortForm, const WCHAR* expansion) {
    if (!shortForm[0]) return u"Shortcut without short form";
    for (const WCHAR* p = shortForm; *p; ++p) {
        if (!ShortFormAllows(*p)) return u".,:;!?(){}[] and space characters are not allowed in a short form";
    }
    if (!expansion[0]) return u"Shortcut without long form";
    return nullptr;
}

void PrepareEntryForSaving(WCHAR* shortForm, WCHAR* expansion) {
    WCHAR* to = expansion;
    // Writing never overtakes reading, so one buffer serves both.
    for (const WCHAR* from = expansion; *from; ++from) {
        if (*from != u'\n') *to++ = *from;
    }
    *to = 0;
    // Must follow the loop above, which would otherwise remove the line breaks that references
    // give.
    ResolveStoredTextReferences(expansion);
    for (WCHAR* p = shortForm; *p; ++p) *p = ToLowerUnit(*p);
}
