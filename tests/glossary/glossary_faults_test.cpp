// Every change of the glossary under a failing statement step (I/O error, full
// disk, no memory), at each step in turn: afterwards the store is sound and
// holds wholly the old or wholly the new entries, as the change reported.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "glossary/glossary_file.h"
#include "glossary/glossary_import.h"
#include "tests/support/glossary_fixture.h"
#include "glossary/glossary_store.h"
#include "platform/message_box.h"
#include "tests/support/store_faults.h"

namespace {

const char* const ObjectStoreFile = "objectstore.sqlite3";

const std::vector<Entry> OldEntries = {{u"brb", u"be right back"}, {u"sig", u"one"}, {u"sig", u"two"}};
const char NewFile[] = "[Glossary TaporaGlossary]\n\n[Phrases]\n\nbtw\tby the way\nsig\tthree\n\n[end]\n";

// The old entries' identifiers in store order, as the last preparation made them.
std::vector<EntryId> OldIds;

// Puts the old entries in place of whatever the last run left.
bool PrepareOldEntries() {
    if (!DeleteGlossary() || OpenGlossaryHandle() != GlossaryOpened) return false;
    OldIds.clear();
    for (const Entry& e : OldEntries) OldIds.push_back(AddEntry(e.shortForm.c_str(), e.expansion.c_str()));
    return OldIds.size() == OldEntries.size() && OldIds.back() != 0;
}

using GlossaryFaultTest = GlossaryTest;

// A change that steps no statement through the store's wrapper would pass
// every fault untested: the harness fails it.
TEST_F(GlossaryFaultTest, AChangeNoFaultReachesFailsTheHarness) {
    testing::TestPartResultArray failures;
    {
        const testing::ScopedFakeTestPartResultReporter intercept(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        EXPECT_TRUE(ForEachStepFault(PrepareOldEntries, [] { return true; }, [](const StoreFaultRun&) {}));
    }
    ASSERT_EQ(failures.size(), static_cast<int>(std::size(StoreFaultCodes)));  // one for each failure code
    for (int i = 0; i < failures.size(); ++i)
        EXPECT_NE(std::string(failures.GetTestPartResult(i).message()).find("no fault fired"), std::string::npos);
}

TEST_F(GlossaryFaultTest, EveryChangeIsWhollyDoneOrWhollyUndoneAndSaysWhich) {
    WriteFile("new.glo", NewFile);
    const std::u16string file = PathOf("new.glo");
    const struct {
        const char* label;
        std::function<bool()> change;  // true when it reports the change made
        std::vector<Entry> after;
    } changes[] = {
        {"add", [] { return AddEntry(u"abc", u"x") != 0; },
         {{u"abc", u"x"}, {u"brb", u"be right back"}, {u"sig", u"one"}, {u"sig", u"two"}}},
        {"edit: the new entry in, the old one out",
         [] { return ReplaceEntry(OldIds[1], u"sig", u"uno") != 0; },
         {{u"brb", u"be right back"}, {u"sig", u"two"}, {u"sig", u"uno"}}},
        {"swap", [] { return SwapExpansions(OldIds[1], OldIds[2]); },
         {{u"brb", u"be right back"}, {u"sig", u"two"}, {u"sig", u"one"}}},
        {"delete", [] { return DeleteEntry(OldIds[0]); }, {{u"sig", u"one"}, {u"sig", u"two"}}},
        {"delete all", [] { return DeleteAllEntries(); }, {}},
        {"import", [&] { return ImportGlossary(file.c_str()) == ImportResult::Imported; },
         {{u"brb", u"be right back"}, {u"btw", u"by the way"}, {u"sig", u"one"}, {u"sig", u"two"}, {u"sig", u"three"}}},
        {"open: empty, then import", [&] { return ReplaceGlossary(file.c_str()) == ImportResult::Imported; },
         {{u"btw", u"by the way"}, {u"sig", u"three"}}},
    };
    for (const auto& c : changes) {
        ASSERT_TRUE(ForEachStepFault(PrepareOldEntries, c.change, [&](const StoreFaultRun& run) {
            SCOPED_TRACE(std::string(c.label) + ", " + Describe(run));
            EXPECT_EQ(IntegrityOf(ObjectStoreFile), "ok");
            EXPECT_EQ(AllEntries(), run.succeeded ? c.after : OldEntries);
            EXPECT_FALSE(TransactionLeftOpen(ObjectStoreFile));
        })) << c.label;
    }
}

std::vector<std::u16string> Boxes;

int RecordBox(void*, const WCHAR* text, const WCHAR* caption, UINT) {
    Boxes.push_back(std::u16string(caption) + u": " + text);
    return IDOK;
}

// The keyboard's first open creates the store: afterwards it exists whole and
// empty, or not at all; lack of memory, and only that, is told to the user.
TEST_F(GlossaryFaultTest, TheFirstOpenCreatesTheStoreOrTellsOfLackOfMemory) {
    CloseGlossary();
    SetMessageBoxPresenter(RecordBox);
    ASSERT_TRUE(ForEachStepFault(
        [&] {
            UseFreshDeviceRoot(root_);  // the open makes the store's file, its tables and the database
            Boxes.clear();
            return true;
        },
        [] {
            OpenGlossary();
            return CloseGlossary();  // false when no handle was opened
        },
        [](const StoreFaultRun& run) {
            SCOPED_TRACE(Describe(run));
            EXPECT_EQ(IntegrityOf(ObjectStoreFile), "ok");
            CEOID oid = 0;
            HANDLE found = CeOpenDatabase(&oid, u"Glossary", ShortFormProperty, 0, nullptr);
            if (found != INVALID_HANDLE_VALUE) {
                EXPECT_EQ(CeSeekDatabase(found, CEDB_SEEK_BEGINNING, 0, nullptr), 0u) << "created empty";
                CloseHandle(found);
            }
            EXPECT_FALSE(TransactionLeftOpen(ObjectStoreFile));
            if (run.succeeded) {
                EXPECT_NE(found, INVALID_HANDLE_VALUE);
                EXPECT_TRUE(Boxes.empty());
            } else if (run.code == SQLITE_NOMEM) {
                EXPECT_EQ(Boxes, std::vector<std::u16string>{u"Tapora: Cannot create glossary. Not enough memory"});
            } else {
                EXPECT_TRUE(Boxes.empty()) << "other failures are silent";
            }
        }));
    SetMessageBoxPresenter(nullptr);
}

}  // namespace
