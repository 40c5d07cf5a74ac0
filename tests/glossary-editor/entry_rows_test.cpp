// The editor's rows read on demand over a real store: any row, in any order
// of asking, is the store's entry at that position, with only a few blocks
// kept; the editor's own changes and type-ahead.
#include <string>
#include <vector>

#include "glossary-editor/entry_rows.h"
#include "platform/text.h"
#include "tests/glossary-editor/editor_fixture.h"

namespace {

class EntryRowsTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        // Many more rows than the blocks kept, short forms given several times.
        ASSERT_TRUE(BeginBulkChanges());
        for (int i = 0; i < Entries; ++i) {
            const std::u16string shortForm = Utf8ToUtf16("k" + std::to_string(i % 400));
            AddEntry(shortForm.c_str(), Utf8ToUtf16("expansion " + std::to_string(i)).c_str());
        }
        ASSERT_TRUE(EndBulkChanges());
        store_ = StoreEntries();
        ASSERT_EQ(ListStoreEntries(), Entries);
    }
    void TearDown() override {
        ClearListedRows();
        CloseGlossary();
        DeviceTest::TearDown();
    }
    void ExpectRow(int row) {
        const ListedEntry& listed = ListedEntryAt(row);
        EXPECT_EQ((StoredEntry{listed.id, listed.shortForm, listed.expansion}), store_.at(row)) << "row " << row;
    }

    static constexpr int Entries = 2000;
    std::vector<StoredEntry> store_;
};

TEST_F(EntryRowsTest, AnyRowAskedInAnyOrderIsTheStoresEntryThere) {
    static_assert(Entries > 3 * ListedBlocksKept * ListedBlockRows, "more rows than are kept");
    // The ends, far jumps, neighbours of blocks at hand on both sides, and
    // every row once more after the blocks have all been replaced.
    for (int row : {0, Entries - 1, 1000, 999, 1064, 935, 63, 64, Entries - 65, 1, 1500, 1499, 700, 0}) ExpectRow(row);
    for (int row = Entries - 1; row >= 0; row -= 7) ExpectRow(row);
    for (int row = 0; row < Entries; ++row) ExpectRow(row);
    EXPECT_EQ(ListedEntryAt(Entries).id, 0u) << "past the last row";
    EXPECT_EQ(ListedEntryAt(-1).id, 0u);
}

TEST_F(EntryRowsTest, TheEditorsChangesAreReadAgain) {
    ExpectRow(10);
    const EntryId added = AddEntry(u"k1", u"a new one");
    const int position = PositionOfEntry(added);
    InsertListedRow(position);
    store_ = StoreEntries();
    EXPECT_EQ(ListedEntryCount(), Entries + 1);
    for (int row : {position - 1, position, position + 1, Entries}) ExpectRow(row);

    ASSERT_TRUE(DeleteEntry(store_[5].id));
    RemoveListedRow(5);
    store_ = StoreEntries();
    EXPECT_EQ(ListedEntryCount(), Entries);
    for (int row : {4, 5, Entries - 1}) ExpectRow(row);

    ClearListedRows();
    EXPECT_EQ(ListedEntryCount(), 0);
    EXPECT_EQ(ListedEntryAt(0).id, 0u);
}

TEST_F(EntryRowsTest, TypeAheadFindsTheFirstRowThatBeginsWithTheText) {
    const auto firstRowOf = [this](const std::u16string& shortForm) {
        for (std::size_t row = 0; row < store_.size(); ++row) {
            if (store_[row].shortForm == shortForm) return static_cast<int>(row);
        }
        return -1;
    };
    const int k12 = firstRowOf(u"k12");  // k12 comes before k120 ... k129
    const int k13 = firstRowOf(u"k13");
    const struct {
        const char* label;
        const char16_t* typed;
        int from;
        int row;
    } searches[] = {
        {"the first row with the text", u"k12", 0, k12},
        {"case ignored", u"K12", 0, k12},
        {"from inside the rows that match: that row", u"k12", k12 + 3, k12 + 3},
        {"from after them: back to the first", u"k12", k13, k12},
        {"a text no short form begins with", u"k9z", 0, -1},
        {"a text after every short form", u"zz", 0, -1},
        {"nothing typed", u"", 0, -1},
    };
    // Counted from the first row, then from the nearest of the anchors.
    for (const bool anchored : {false, true}) {
        while (anchored && LayListedAnchor()) {
        }
        for (const auto& search : searches) {
            SCOPED_TRACE(std::string(search.label) + (anchored ? ", anchored" : ""));
            EXPECT_EQ(ListedRowStartingWith(search.typed, search.from), search.row);
        }
    }
    EXPECT_FALSE(LayListedAnchor()) << "all are laid";

    // An entry's position counted from the anchors is the store's.
    for (const char16_t* shortForm : {u"a", u"k0", u"k2", u"k3z", u"zz"}) {
        SCOPED_TRACE(Utf16ToUtf8(shortForm));
        const EntryId id = AddEntry(shortForm, u"counted");
        EXPECT_EQ(ListedPositionOfEntry(shortForm, id), PositionOfEntry(id));
        ASSERT_TRUE(DeleteEntry(id));
    }
    EXPECT_EQ(ListedPositionOfEntry(u"k1", 0), -1);

    // The editor's changes move the anchors with their rows.
    const int k3 = firstRowOf(u"k3");
    ASSERT_TRUE(DeleteEntry(store_[k12 - 1].id));
    RemoveListedRow(k12 - 1);
    const EntryId added = AddEntry(u"k0", u"one more before");
    InsertListedRow(PositionOfEntry(added));
    const EntryId removedAnchor = store_[0].id;  // the first anchor's entry
    ASSERT_TRUE(DeleteEntry(removedAnchor));
    RemoveListedRow(0);
    store_ = StoreEntries();
    // One row fewer before each: two deleted, one added.
    EXPECT_EQ(store_.at(k3 - 1).shortForm, u"k3");
    EXPECT_EQ(ListedRowStartingWith(u"k3", 0), k3 - 1);
    EXPECT_EQ(ListedRowStartingWith(u"k12", 0), k12 - 1);
}

}  // namespace
