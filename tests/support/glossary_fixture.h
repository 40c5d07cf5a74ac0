// A fresh device root with this process's glossary open, and the store's
// entries as plain records to compare.
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/device_fixture.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"

struct Entry {
    std::u16string shortForm;
    std::u16string expansion;
    bool operator==(const Entry&) const = default;
};

inline void PrintTo(const Entry& e, std::ostream* os) {
    *os << Utf16ToUtf8(e.shortForm) << " => " << Utf16ToUtf8(e.expansion);
}

// The entry at the store's current position.
inline Entry ReadCurrent() {
    WCHAR shortForm[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    ReadEntry(shortForm, expansion);
    return {shortForm, expansion};
}

// Every entry, in store order.
inline std::vector<Entry> AllEntries() {
    std::vector<Entry> entries;
    for (EntryId id = FirstEntry(); id != 0; id = NextEntry()) entries.push_back(ReadCurrent());
    return entries;
}

// The entries as "short=expansion", in their order.
inline std::vector<std::string> EntryTexts(const std::vector<Entry>& entries) {
    std::vector<std::string> texts;
    for (const Entry& e : entries) texts.push_back(Utf16ToUtf8(e.shortForm) + "=" + Utf16ToUtf8(e.expansion));
    return texts;
}

class GlossaryTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
    }
    void TearDown() override {
        CloseGlossary();
        DeviceTest::TearDown();
    }
};
