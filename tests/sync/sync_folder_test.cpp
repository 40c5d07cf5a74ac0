// Syncs between device roots of this process, each with its own copy of the
// folder: carrying a journal from one copy to another stands for the sync
// tool, so that a test decides what arrives when, whole or cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "platform/registry.h"
#include "settings/parameters.h"
#include "settings/sync_setting.h"
#include "sync/sync_folder.h"
#include "sync/sync_state.h"
#include "tests/support/glossary_fixture.h"
#include "tests/support/store_faults.h"
#include "tests/support/test_seed.h"

namespace fs = std::filesystem;

namespace {

class SyncFolderTest : public DeviceTest {
protected:
    static constexpr int Devices = 3;

    void SetUp() override {
        DeviceTest::SetUp();
        for (int d = 0; d < Devices; ++d) {
            roots_[d] = root_ + "/../device" + std::to_string(d);
            folders_[d] = root_ + "/../folder" + std::to_string(d);
            fs::create_directories(roots_[d] + "/fs");
            fs::create_directories(folders_[d]);
            Use(d);
            ASSERT_TRUE(WriteSyncFolder(Utf8ToUtf16(folders_[d])));
        }
    }
    void TearDown() override {
        CloseGlossary();
        DeviceTest::TearDown();
    }

    void Use(int d) { setenv("TAPORA_DEVICE", roots_[d].c_str(), 1); }

    SyncReport Sync(int d, const SyncLimits& limits = {}) {
        Use(d);
        SyncReport report = SyncNow(limits);
        EXPECT_EQ(report.outcome, SyncOutcome::Done) << "device " << d << ": " << report.problem;
        return report;
    }

    // The sync tool: `from`'s journal, as it is now, copied whole into `to`'s folder.
    void Carry(int from, int to) {
        const fs::path journal = OwnJournal(from);
        if (!fs::exists(journal)) return;
        const fs::path target = fs::path(folders_[to]) / journal.filename();
        fs::copy_file(journal, target.string() + ".part", fs::copy_options::overwrite_existing);
        fs::rename(target.string() + ".part", target);
    }
    void CarryAll() {
        for (int from = 0; from < Devices; ++from) {
            for (int to = 0; to < Devices; ++to) {
                if (from != to) Carry(from, to);
            }
        }
    }
    // Syncs and carries until every device has seen every journal.
    void SyncEverywhere() {
        for (int round = 0; round < 2; ++round) {
            for (int d = 0; d < Devices; ++d) Sync(d);
            CarryAll();
        }
        for (int d = 0; d < Devices; ++d) Sync(d);
    }

    std::vector<Entry> Glossary(int d) {
        Use(d);
        EXPECT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        std::vector<Entry> entries = AllEntries();
        CloseGlossary();
        return entries;
    }
    // The store's `index`-th entry.
    EntryId At(int index) {
        EntryId id = FirstEntry();
        for (int i = 0; i < index && id != 0; ++i) id = NextEntry();
        return id;
    }
    void Add(int d, const char16_t* shortForm, const char16_t* expansion) {
        Use(d);
        ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        EXPECT_NE(AddEntry(shortForm, expansion), 0u);
        CloseGlossary();
    }
    void Edit(int d, int index, const char16_t* shortForm, const char16_t* expansion) {
        Use(d);
        ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        EXPECT_NE(ReplaceEntry(At(index), shortForm, expansion), 0u);
        CloseGlossary();
    }
    void Delete(int d, int index) {
        Use(d);
        ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        EXPECT_TRUE(DeleteEntry(At(index)));
        CloseGlossary();
    }
    void MoveUp(int d, int index) {
        Use(d);
        ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        EXPECT_TRUE(SwapExpansions(At(index - 1), At(index)));
        CloseGlossary();
    }
    void Clear(int d) {
        Use(d);
        ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        EXPECT_TRUE(DeleteAllEntries());
        CloseGlossary();
    }
    std::string OwnJournal(int d) {
        Use(d);
        return OwnJournalPath(folders_[d], ThisDeviceId());
    }

    std::string roots_[Devices];
    std::string folders_[Devices];
};

void SetOptionValue(const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, OptionsKeyPath, &key), ERROR_SUCCESS);
    RegSetValueExW(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// -1 when the value is not stored.
long long OptionValue(const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, OptionsKeyPath, &key) != ERROR_SUCCESS) return -1;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG read = RegQueryValueExW(key, name, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? static_cast<long long>(value) : -1;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(SyncFolderTest, TwoDevicesEditingAtOnceEndWithOneGlossaryAndLoseNoEntry) {
    Add(0, u"btw", u"by the way");
    Add(0, u"omw", u"on my way");
    Add(0, u"thx", u"thanks");
    SyncEverywhere();
    ASSERT_EQ(Glossary(1), Glossary(0));
    // At once: both edit btw (1 later), 0 deletes omw while 1 edits it, each adds one.
    Edit(0, 0, u"btw", u"by the way!");
    Edit(1, 0, u"btw", u"between");
    Delete(0, 1);
    Edit(1, 1, u"omw", u"on my way, soon");
    Add(0, u"asap", u"as soon as possible");
    Add(1, u"brb", u"be right back");
    Sync(0);
    Sync(1);
    CarryAll();
    const SyncReport merged0 = Sync(0);
    Sync(1);
    EXPECT_TRUE(merged0.glossaryChanged);
    const std::vector<Entry> expected = {{u"asap", u"as soon as possible"}, {u"brb", u"be right back"},
                                         {u"btw", u"between"}, {u"omw", u"on my way, soon"}, {u"thx", u"thanks"}};
    EXPECT_EQ(Glossary(0), expected);
    EXPECT_EQ(Glossary(1), expected);
    // Nothing more to do: a sync records nothing and writes nothing.
    for (int d = 0; d < 2; ++d) {
        const SyncReport again = Sync(d);
        EXPECT_EQ(again.recorded, 0);
        EXPECT_FALSE(again.glossaryChanged);
    }
}

TEST_F(SyncFolderTest, DeleteAllAgainstAnImportAndMovesFollowTheNewest) {
    Add(0, u"x", u"first");
    Add(0, u"x", u"second");
    Add(0, u"y", u"why");
    SyncEverywhere();
    MoveUp(1, 1);  // second before first
    SyncEverywhere();
    EXPECT_EQ(Glossary(0), (std::vector<Entry>{{u"x", u"second"}, {u"x", u"first"}, {u"y", u"why"}}));
    Clear(0);
    Add(1, u"z1", u"imported");
    Add(1, u"z2", u"imported too");
    SyncEverywhere();
    const std::vector<Entry> expected = {{u"z1", u"imported"}, {u"z2", u"imported too"}};
    for (int d = 0; d < Devices; ++d) EXPECT_EQ(Glossary(d), expected) << d;
}

TEST_F(SyncFolderTest, AMoveAgainstAnEditLosesNeither) {
    Add(0, u"x", u"first");
    Add(0, u"x", u"second");
    SyncEverywhere();
    MoveUp(0, 1);  // exchanges the two expansions: a move, not two edits
    Edit(1, 0, u"x", u"first, edited");
    SyncEverywhere();
    const std::vector<Entry> expected = {{u"x", u"second"}, {u"x", u"first, edited"}};
    for (int d = 0; d < Devices; ++d) EXPECT_EQ(Glossary(d), expected) << d;
}

TEST_F(SyncFolderTest, OptionsTravelOnlyWhenAskedAndNeverThePanelSize) {
    for (int d : {0, 1}) {
        Use(d);
        ASSERT_TRUE(WriteSyncSettings(true));
    }
    Use(0);
    SetOptionValue(u"Advisory lines", 2);
    SetOptionValue(u"Panel size", 200);
    SetOptionValue(u"NorthShort", 3);
    Add(0, u"a", u"one");
    Sync(0);
    CarryAll();
    EXPECT_TRUE(Sync(1).optionsChanged);
    Use(1);
    EXPECT_EQ(OptionValue(u"Advisory lines"), 2);
    EXPECT_EQ(OptionValue(u"NorthShort"), 3);
    EXPECT_EQ(OptionValue(u"Panel size"), -1);
    EXPECT_FALSE(Sync(2).optionsChanged);  // sync settings off there
    Use(2);
    EXPECT_EQ(OptionValue(u"Advisory lines"), -1);
    EXPECT_EQ(Glossary(2), Glossary(0));
    // The later change wins, and turning them off keeps them here.
    Use(1);
    SetOptionValue(u"Advisory lines", 1);
    Sync(1);
    CarryAll();
    Sync(0);
    Use(0);
    EXPECT_EQ(OptionValue(u"Advisory lines"), 1);
    ASSERT_TRUE(WriteSyncSettings(false));
    SetOptionValue(u"Advisory lines", 0);
    const std::string before = Read(OwnJournal(0));
    Sync(0);
    EXPECT_EQ(Read(OwnJournal(0)), before);
    CarryAll();
    Sync(1);
    Use(1);
    EXPECT_EQ(OptionValue(u"Advisory lines"), 1);
}

TEST_F(SyncFolderTest, AnEditAfterADeleteBringsTheEntryBack) {
    Add(0, u"omw", u"on my way");
    SyncEverywhere();
    Delete(0, 0);
    Sync(0);
    Edit(1, 0, u"omw", u"on my way!");  // later, not having seen the delete
    Sync(1);
    CarryAll();
    Sync(0);
    Sync(1);
    EXPECT_EQ(Glossary(0), (std::vector<Entry>{{u"omw", u"on my way!"}}));
    EXPECT_EQ(Glossary(1), Glossary(0));
}

TEST_F(SyncFolderTest, ADeviceJoiningWithTheSameEntriesGetsNoCopies) {
    Add(0, u"btw", u"by the way");
    Add(0, u"thx", u"thanks");
    Sync(0);
    Add(1, u"thx", u"thanks");
    Add(1, u"pls", u"please");
    Carry(0, 1);
    Sync(1);
    Carry(1, 0);
    Sync(0);
    const std::vector<Entry> expected = {{u"btw", u"by the way"}, {u"pls", u"please"}, {u"thx", u"thanks"}};
    EXPECT_EQ(Glossary(0), expected);
    EXPECT_EQ(Glossary(1), expected);
}

TEST_F(SyncFolderTest, DevicesThatJoinAtOnceWithTheSameEntriesKeepOneOfEach) {
    for (int d = 0; d < 2; ++d) {
        Add(d, u"btw", u"by the way");
        Add(d, u"thx", u"thanks");
    }
    Add(0, u"x", u"twice on purpose");
    Add(0, u"x", u"twice on purpose");
    Sync(0);
    Sync(1);  // neither has seen the other's journal
    SyncEverywhere();
    const std::vector<Entry> expected = {{u"btw", u"by the way"}, {u"thx", u"thanks"},
                                         {u"x", u"twice on purpose"}, {u"x", u"twice on purpose"}};
    for (int d = 0; d < Devices; ++d) EXPECT_EQ(Glossary(d), expected) << d;
}

TEST_F(SyncFolderTest, AJournalCutInTheMiddleIsReadUpToItsLastWholeRecordAndAgainWhenItGrows) {
    for (const char16_t* sf : {u"a", u"b", u"c", u"d"}) Add(0, sf, u"text");
    Sync(0);
    const std::string journal = Read(OwnJournal(0));
    const std::string name = fs::path(OwnJournal(0)).filename();
    const size_t cut = journal.rfind('\n', journal.size() - 2) - 7;  // inside the third record
    std::ofstream(folders_[1] + "/" + name, std::ios::binary) << journal.substr(0, cut);
    const SyncReport part = Sync(1);
    EXPECT_TRUE(part.messages.empty()) << part.messages[0];
    EXPECT_EQ(Glossary(1), (std::vector<Entry>{{u"a", u"text"}, {u"b", u"text"}}));
    std::ofstream(folders_[1] + "/" + name, std::ios::binary) << journal;
    Sync(1);
    EXPECT_EQ(Glossary(1), Glossary(0));
}

TEST_F(SyncFolderTest, ALargeJournalIsReadInPiecesInOneSync) {
    for (const char16_t* sf : {u"a", u"b", u"c", u"d", u"e"}) Add(0, sf, u"some expansion");
    Sync(0);
    Carry(0, 1);
    SyncLimits limits;
    limits.readLimit = 150;  // about one record
    const SyncReport report = Sync(1, limits);
    EXPECT_TRUE(report.messages.empty()) << report.messages[0];
    EXPECT_EQ(Glossary(1), Glossary(0));
}

TEST_F(SyncFolderTest, AnUnreadableRecordIsSkippedWithOneMessageAndTheRestTaken) {
    Add(0, u"a", u"one");
    Add(0, u"b", u"two");
    Sync(0);
    Carry(0, 1);
    const std::string name = fs::path(OwnJournal(0)).filename();
    std::string journal = Read(folders_[1] + "/" + name);
    journal[journal.find("\tone\t") + 1] = 'O';
    std::ofstream(folders_[1] + "/" + name, std::ios::binary) << journal;
    const SyncReport first = Sync(1);
    ASSERT_EQ(first.messages.size(), 1u);
    EXPECT_NE(first.messages[0].find(name), std::string::npos) << first.messages[0];
    EXPECT_EQ(Glossary(1), (std::vector<Entry>{{u"b", u"two"}}));
    EXPECT_TRUE(Sync(1).messages.empty());
}

TEST_F(SyncFolderTest, AConflictCopyIsReadAndNeverWritten) {
    Add(0, u"a", u"one");
    Sync(0);
    Carry(0, 1);
    const std::string name = fs::path(OwnJournal(0)).filename();
    const std::string copy = folders_[1] + "/" + name.substr(0, 16) + ".sync-conflict-20270104-101500-ABCDEFG.tapora-journal";
    // A restored backup of device 0's journal that holds an entry its journal now lacks.
    Use(0);
    const std::string device0 = ThisDeviceId();
    JournalRecord restored;
    restored.kind = RecordKind::Put;
    restored.stamp = SyncStamp{1700000000000} << 16;
    restored.entry = EntryIdOf(restored.stamp, device0);
    restored.shortForm = u"z";
    restored.expansion = u"from the backup";
    const std::string backup = JournalHeader(device0, "OLD") + RecordLine(restored);
    std::ofstream(copy, std::ios::binary) << backup;
    Sync(1);
    EXPECT_EQ(Glossary(1), (std::vector<Entry>{{u"a", u"one"}, {u"z", u"from the backup"}}));
    Add(1, u"b", u"two");
    Sync(1);
    EXPECT_EQ(Read(copy), backup);
}

TEST_F(SyncFolderTest, AFolderThatIsGoneStopsSyncWithItsReasonAndLosesNothing) {
    Add(0, u"a", u"one");
    Sync(0);
    fs::rename(folders_[0], folders_[0] + ".away");
    Add(0, u"b", u"two");
    Use(0);
    const SyncReport gone = SyncNow();
    EXPECT_EQ(gone.outcome, SyncOutcome::FolderMissing);
    EXPECT_NE(gone.problem.find(folders_[0]), std::string::npos) << gone.problem;
    EXPECT_EQ(Glossary(0).size(), 2u);
    fs::rename(folders_[0] + ".away", folders_[0]);
    Sync(0);
    Carry(0, 1);
    Sync(1);
    EXPECT_EQ(Glossary(1), Glossary(0));
}

TEST_F(SyncFolderTest, AJournalCutBackOrDeletedIsWrittenAgainWhole) {
    Add(0, u"a", u"one");
    Sync(0);
    const std::string journal = OwnJournal(0);
    const std::string older = Read(journal);
    Add(0, u"b", u"two");
    Sync(0);
    std::ofstream(journal, std::ios::binary) << older;  // an old copy restored over it
    Sync(0);
    Carry(0, 1);
    Sync(1);
    EXPECT_EQ(Glossary(1), (std::vector<Entry>{{u"a", u"one"}, {u"b", u"two"}}));
    fs::remove(journal);
    Sync(0);
    Carry(0, 2);
    Sync(2);
    EXPECT_EQ(Glossary(2), Glossary(0));
}

TEST_F(SyncFolderTest, ChangesThatCannotReachTheJournalAreWrittenNextTime) {
    Add(0, u"a", u"one");
    const std::string journal = OwnJournal(0);
    fs::create_directory(journal);  // stands in for a journal that cannot be written
    Use(0);
    const SyncReport failed = SyncNow();
    EXPECT_EQ(failed.outcome, SyncOutcome::Failed);
    EXPECT_NE(failed.problem.find("kept"), std::string::npos) << failed.problem;
    fs::remove(journal);
    Add(0, u"b", u"two");
    Sync(0);
    Carry(0, 1);
    Sync(1);
    EXPECT_EQ(Glossary(1), (std::vector<Entry>{{u"a", u"one"}, {u"b", u"two"}}));
}

TEST_F(SyncFolderTest, AGlossaryMadeAnewIsNoDeleteOfItsEntries) {
    Add(0, u"a", u"one");
    Add(0, u"b", u"two");
    SyncEverywhere();
    Use(0);
    ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
    ASSERT_TRUE(DeleteGlossary());  // as an uninstall that deletes the glossary
    CloseGlossary();
    SyncEverywhere();
    EXPECT_EQ(Glossary(0), (std::vector<Entry>{{u"a", u"one"}, {u"b", u"two"}}));
    EXPECT_EQ(Glossary(1), Glossary(0));
}

TEST_F(SyncFolderTest, CompactionKeepsWhatTheMergeNeedsAndDropsOldDeletes) {
    Add(0, u"keep", u"v0");
    Add(0, u"gone", u"soon deleted");
    Sync(0);
    for (int i = 1; i <= 40; ++i) {
        Edit(0, 1, u"keep", (u"v" + std::u16string(1, char16_t(u'0' + i % 10))).c_str());
        Sync(0);
    }
    Delete(0, 0);
    Sync(0);
    const std::string journal = OwnJournal(0);
    const auto before = fs::file_size(journal);
    SyncLimits limits;
    limits.journalBound = 200;
    Add(0, u"new", u"after");
    Sync(0, limits);
    const auto compacted = fs::file_size(journal);
    EXPECT_LT(compacted, before / 4);
    // A device that was away all along gets the same glossary from the compacted journal.
    Carry(0, 1);
    Sync(1);
    EXPECT_EQ(Glossary(1), Glossary(0));
    EXPECT_NE(Read(journal).find("del\t"), std::string::npos);
    // Once the delete is older than the keep time it goes too.
    limits.now = (static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count())) + TombstoneMilliseconds + 1000;
    for (int i = 0; i < 10; ++i) {
        Edit(0, 0, u"keep", i % 2 ? u"odd" : u"even");
        Sync(0, limits);
    }
    EXPECT_EQ(Read(journal).find("del\t"), std::string::npos);
    Carry(0, 2);
    Sync(2);
    EXPECT_EQ(Glossary(2), Glossary(0));
}

// A sync that fails at any step of the stores (a full disk, an I/O error, no
// memory) leaves the store whole, as it was or synced, and the next sync
// finishes it: each of this device's entries goes into its journal under one
// id, however often its lines were written.
TEST_F(SyncFolderTest, ASyncThatFailsAtAnyStepIsFinishedByTheNext) {
    const std::string folder = folders_[0];
    const std::string remote = "00000000000000AB.tapora-journal";
    JournalRecord arrived;
    arrived.kind = RecordKind::Put;
    arrived.stamp = SyncStamp{1767225600000} << 16;
    arrived.entry = EntryIdOf(arrived.stamp, "00000000000000AB");
    arrived.shortForm = u"omw";
    arrived.expansion = u"on my way";
    std::ofstream(folder + "/" + remote, std::ios::binary) << JournalHeader("00000000000000AB", "G") + RecordLine(arrived);
    const std::string base = root_ + "/../faults";
    fs::create_directories(base);
    const auto glossary = [] {
        EXPECT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        const std::vector<Entry> entries = AllEntries();
        CloseGlossary();
        return entries;
    };
    int failed = 0;
    ASSERT_TRUE(ForEachStepFault(
        [&] {
            for (const auto& file : fs::directory_iterator(folder)) {
                if (file.path().filename() != remote) fs::remove_all(file.path());
            }
            UseFreshDeviceRoot(base);
            if (!WriteSyncFolder(Utf8ToUtf16(folder)) || OpenGlossaryHandle() != GlossaryOpened) return false;
            const bool added = AddEntry(u"a", u"one") != 0 && AddEntry(u"b", u"two") != 0;
            CloseGlossary();
            return added;
        },
        [] { return SyncNow().outcome == SyncOutcome::Done; },
        [&](const StoreFaultRun& run) {
            SCOPED_TRACE("code " + std::to_string(run.code) + ", step " + std::to_string(run.step));
            failed += run.succeeded ? 0 : 1;
            EXPECT_EQ(IntegrityOf("objectstore.sqlite3"), "ok");
            EXPECT_FALSE(TransactionLeftOpen("objectstore.sqlite3"));
            const SyncReport again = SyncNow();
            EXPECT_EQ(again.outcome, SyncOutcome::Done) << again.problem;
            EXPECT_EQ(glossary(), (std::vector<Entry>{{u"a", u"one"}, {u"b", u"two"}, {u"omw", u"on my way"}}));
            for (const auto& file : fs::directory_iterator(folder)) {
                if (file.path().filename() == remote) continue;
                const JournalReading own = ReadJournal(file.path(), 0, "");
                EXPECT_TRUE(own.readable && own.skipped.empty()) << own.problem;
                std::map<std::u16string, std::set<std::string>> ids;
                for (const JournalRecord& r : own.records) ids[r.shortForm].insert(r.entry);
                EXPECT_EQ(ids[u"a"].size(), 1u);
                EXPECT_EQ(ids[u"b"].size(), 1u);
                EXPECT_EQ(ids.count(u"omw"), 0u) << "another device's entry is not this one's change";
            }
        }));
    EXPECT_GT(failed, 30) << "the faults reach past the sync's first reads";
}

// Random edits through the store on three devices, random syncs and carries,
// then everything carried everywhere: one glossary.
TEST_F(SyncFolderTest, RandomEditsOnThreeDevicesConverge) {
    const unsigned seed = TestSeed();
    SCOPED_TRACE(SeedTrace(seed));
    std::mt19937 random(seed);
    const char16_t* const shortForms[] = {u"a", u"A", u"b", u"cd"};
    const char16_t* const expansions[] = {u"one", u"two", u"three"};
    for (int run = 0; run < 12; ++run) {
        for (int step = 0; step < 25; ++step) {
            const int d = static_cast<int>(random() % Devices);
            const int size = static_cast<int>(Glossary(d).size());
            switch (random() % 7) {
                case 0: Add(d, shortForms[random() % 4], expansions[random() % 3]); break;
                case 1: if (size) Edit(d, static_cast<int>(random() % size), shortForms[random() % 4], expansions[random() % 3]); break;
                case 2: if (size) Delete(d, static_cast<int>(random() % size)); break;
                case 3: {
                    const std::vector<Entry> entries = Glossary(d);
                    for (int i = 1; i < size; ++i) {
                        if (OrderKeyOf(entries[i].shortForm) == OrderKeyOf(entries[i - 1].shortForm)) {
                            MoveUp(d, i);
                            break;
                        }
                    }
                    break;
                }
                case 4: if (random() % 3 == 0) Clear(d); break;
                case 5: Sync(d); break;
                case 6: Carry(d, static_cast<int>(random() % Devices) == d ? (d + 1) % Devices : static_cast<int>(random() % Devices)); break;
            }
        }
        SyncEverywhere();
        const std::vector<Entry> expected = Glossary(0);
        for (int d = 1; d < Devices; ++d) ASSERT_EQ(Glossary(d), expected) << "run " << run << ", device " << d;
    }
}

}  // namespace
