// The desktop's first start: owed only where the host installs the keyboard
// itself, made once, writing nothing the user stored, and finished by the
// next start whatever store step failed the first time.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "device/input-panel-host/first_start.h"
#include "glossary/glossary_store.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "settings/parameters.h"
#include "tests/support/device_fixture.h"
#include "tests/support/glossary_fixture.h"
#include "tests/support/store_faults.h"

namespace {

class FirstStartTest : public DeviceTest {
protected:
    // The glossary as "short=expansion", in store order.
    static std::vector<std::string> Entries() {
        if (OpenGlossaryHandle() != GlossaryOpened) return {"(no glossary)"};
        const std::vector<std::string> entries = EntryTexts(AllEntries());
        CloseGlossary();
        return entries;
    }
    static std::vector<std::string> Starters() {
        std::vector<std::string> entries;
        for (std::size_t i = 0; i < StarterEntryCount; ++i) {
            entries.push_back(Utf16ToUtf8(StarterEntries[i].shortForm) + "=" + Utf16ToUtf8(StarterEntries[i].expansion));
        }
        return entries;
    }
    // The stored "Advisory lines", or -1 when none is stored.
    static long long StoredAdvisoryLines() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, OptionsKeyPath, &key) != ERROR_SUCCESS) return -1;
        DWORD value = 0;
        DWORD size = sizeof value;
        const LONG read = RegQueryValueExW(key, u"Advisory lines", nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return read == ERROR_SUCCESS ? value : -1;
    }
    static void Add(const char16_t* shortForm, const char16_t* expansion) {
        ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        ASSERT_NE(AddEntry(shortForm, expansion), 0u);
        CloseGlossary();
    }
    static void DeleteStarter(const char16_t* shortForm) {
        ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        const EntryId id = FindAtOrAfter(shortForm);
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(DeleteEntry(id));
        CloseGlossary();
    }
    static void MakeIt() {
        std::string error;
        ASSERT_TRUE(MakeDueFirstStart(error)) << error;
    }
};

TEST_F(FirstStartTest, TheStartersAreShortFormsTheGlossaryTakes) {
    ASSERT_GE(StarterEntryCount, 5u);
    for (std::size_t i = 0; i < StarterEntryCount; ++i) {
        const std::u16string shortForm = StarterEntries[i].shortForm;
        SCOPED_TRACE(Utf16ToUtf8(shortForm));
        EXPECT_LE(shortForm.size(), size_t(ShortFormUnits));
        for (WCHAR unit : shortForm) EXPECT_TRUE(ShortFormAllows(unit));
        // In lower case: the keyboard offers an entry for the word whatever its case.
        EXPECT_EQ(FoldCase(shortForm), shortForm);
        if (i > 0) EXPECT_LT(std::u16string(StarterEntries[i - 1].shortForm), shortForm) << "sorted, no repeats";
    }
}

TEST_F(FirstStartTest, OnlyAnOwedFirstStartIsMadeAndOnlyOnce) {
    // A device set up another way (installed by hand, or by an earlier
    // release) owes nothing: its settings and glossary are the user's.
    MakeIt();
    EXPECT_EQ(StoredAdvisoryLines(), -1);
    EXPECT_EQ(Entries(), std::vector<std::string>{});

    RecordFirstStartDue();
    MakeIt();
    EXPECT_EQ(StoredAdvisoryLines(), 1);
    EXPECT_EQ(Entries(), Starters());

    // The user deletes a starter and turns the advisory lines off; a start
    // after uninstalling and installing again owes nothing either.
    DeleteStarter(u"brb");
    SetAdvisoryLines(0);
    RecordFirstStartDue();
    MakeIt();
    MakeIt();
    EXPECT_EQ(StoredAdvisoryLines(), 0);
    std::vector<std::string> left = Starters();
    std::erase(left, "brb=be right back");
    EXPECT_EQ(Entries(), left);
}

TEST_F(FirstStartTest, WhatTheUserStoredBeforeStays) {
    const struct Case {
        const char* what;
        long long advisoryLines;  // -1: none stored
        bool ownEntry;
        long long advisoryAfter;
        std::vector<std::string> entriesAfter;
    } cases[] = {
        {"advisory lines turned off", 0, false, 0, Starters()},
        {"two advisory lines", 2, false, 2, Starters()},
        {"a glossary of the user's own gets no starters", -1, true, 1, {"brb=be back soon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseFreshDeviceRoot(root_);
        if (c.advisoryLines >= 0) SetAdvisoryLines(static_cast<LONG>(c.advisoryLines));
        if (c.ownEntry) Add(u"brb", u"be back soon");
        RecordFirstStartDue();
        MakeIt();
        EXPECT_EQ(StoredAdvisoryLines(), c.advisoryAfter);
        EXPECT_EQ(Entries(), c.entriesAfter);
    }
}

// A failure at any step of either store (or a kill there) leaves the first
// start owed, and the next start makes it whole: no starter twice, none lost.
TEST_F(FirstStartTest, AFailedFirstStartIsFinishedByTheNext) {
    ASSERT_TRUE(ForEachStepFault(
        [] {
            // Back to a fresh account's stores, in place: quicker than new files.
            for (const auto& [path, name] : {std::pair{GeneralKeyPath, u"Desktop first start"},
                                             std::pair{OptionsKeyPath, u"Advisory lines"}}) {
                HKEY key = nullptr;
                if (RegCreateKeyExW(HKEY_CURRENT_USER, path, &key) != ERROR_SUCCESS) return false;
                RegDeleteValueW(key, name);
                RegCloseKey(key);
            }
            RecordFirstStartDue();
            return OpenGlossaryHandle() == GlossaryOpened && DeleteAllEntries() && CloseGlossary();
        },
        [] {
            std::string error;
            const bool made = MakeDueFirstStart(error);
            EXPECT_EQ(made, error.empty()) << error;
            return made;
        },
        [&](const StoreFaultRun& run) {
            SCOPED_TRACE(Describe(run));
            if (!run.succeeded) MakeIt();
            EXPECT_EQ(StoredAdvisoryLines(), 1);
            EXPECT_EQ(Entries(), Starters());
            EXPECT_EQ(IntegrityOf("registry.sqlite3"), "ok");
            EXPECT_EQ(IntegrityOf("objectstore.sqlite3"), "ok");
        }));
}

}  // namespace
