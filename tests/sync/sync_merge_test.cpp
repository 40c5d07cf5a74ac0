// The merge rules as tables, and convergence: the same records in any order,
// any number of times, give the same glossary.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/text.h"
#include "sync/sync_merge.h"
#include "tests/support/test_seed.h"

namespace {

// A sorts before B, and the case of two edits with one stamp depends on it: there the greater id,
// B, wins.
const std::string A = "AAAAAAAAAAAAAAAA";
const std::string B = "BBBBBBBBBBBBBBBB";

// An entry is named by the stamp and device that created it, so Id(2) and Id(2, B) are different
// entries.
std::string Id(int n, const std::string& device = A) { return EntryIdOf(static_cast<SyncStamp>(n), device); }

// The stamp and entry are separate arguments because an edit is a put with a new stamp and the old
// entry id: Put(A, 5, Id(1), ...) edits the entry created at stamp 1.
JournalRecord Put(const std::string& device, SyncStamp stamp, const std::string& entry, const char16_t* shortForm,
                  const char16_t* expansion) {
    JournalRecord r;
    r.kind = RecordKind::Put;
    r.device = device;
    r.stamp = stamp;
    r.entry = entry;
    r.shortForm = shortForm;
    r.expansion = expansion;
    return r;
}

JournalRecord Del(const std::string& device, SyncStamp stamp, const std::string& entry) {
    JournalRecord r;
    r.kind = RecordKind::Delete;
    r.device = device;
    r.stamp = stamp;
    r.entry = entry;
    return r;
}

// The ids list the entries of one short form from first to last. The key is that short form as
// OrderKeyOf gives it.
JournalRecord Order(const std::string& device, SyncStamp stamp, const char16_t* key, std::vector<std::string> ids) {
    JournalRecord r;
    r.kind = RecordKind::Order;
    r.device = device;
    r.stamp = stamp;
    r.orderKey = key;
    r.order = std::move(ids);
    return r;
}

// Entries are joined in the order MergedGlossary gives them, so a wrong order fails a comparison
// just as a wrong text does: "x=two;x=one;" is not "x=one;x=two;".
std::string Shown(const MergeState& state) {
    std::string text;
    for (const MergedEntry& e : MergedGlossary(state)) text += Utf16ToUtf8(e.shortForm) + "=" + Utf16ToUtf8(e.expansion) + ";";
    return text;
}

// Folds into a fresh state, so the result depends on nothing but the records and their order.
std::string Merged(const std::vector<JournalRecord>& records) {
    MergeState state;
    for (const JournalRecord& r : records) FoldRecord(state, r);
    return Shown(state);
}

struct MergeCase {
    const char* name;
    std::vector<JournalRecord> records;
    // An empty string means that no entry is left.
    const char* glossary;
};

TEST(SyncMerge, RulesHoldInEitherOrderAndTwice) {
    // Stamps decide, not places in the list. For the newest move, orders stamped 6, 8 and 7 are
    // folded, and 8 wins though it is not last. In the move against an edit, order 6 puts Id(2)
    // before Id(1) and edit 7 changes only the text of Id(1), giving "x=two;x=one, edited;". A
    // delete at 9 still beats an edit at 4 folded after it, so the delete's stamp must outlive the
    // entry.
    const MergeCase cases[] = {
        {"concurrent edits: the later stamp wins",
         {Put(A, 1, Id(1), u"btw", u"by the way"), Put(A, 5, Id(1), u"btw", u"by the way!"),
          Put(B, 6, Id(1), u"btw", u"between")},
         "btw=between;"},
        {"edits with one stamp: the device id decides",
         {Put(A, 1, Id(1), u"btw", u"x"), Put(B, 7, Id(1), u"btw", u"from b"), Put(A, 7, Id(1), u"btw", u"from a")},
         "btw=from b;"},
        {"an edit after a delete brings the entry back",
         {Put(A, 1, Id(1), u"omw", u"on my way"), Del(A, 3, Id(1)), Put(B, 5, Id(1), u"omw", u"on my way!")},
         "omw=on my way!;"},
        {"a delete after an edit wins",
         {Put(A, 1, Id(1), u"omw", u"on my way"), Put(B, 3, Id(1), u"omw", u"edited"), Del(A, 5, Id(1))}, ""},
        {"a delete wins over an older edit that arrives later",
         {Put(A, 1, Id(1), u"omw", u"on my way"), Del(A, 9, Id(1)), Put(B, 4, Id(1), u"omw", u"late edit")}, ""},
        {"entries of one short form in creation order",
         {Put(B, 2, Id(2, B), u"x", u"second"), Put(A, 1, Id(1), u"X", u"first")}, "X=first;x=second;"},
        {"the newest move orders them",
         {Put(A, 1, Id(1), u"x", u"one"), Put(A, 2, Id(2), u"x", u"two"), Order(A, 6, u"x", {Id(2), Id(1)}),
          Order(B, 8, u"x", {Id(1), Id(2)}), Order(A, 7, u"x", {Id(2), Id(1)})},
         "x=one;x=two;"},
        {"a move against an edit: both hold",
         {Put(A, 1, Id(1), u"x", u"one"), Put(A, 2, Id(2), u"x", u"two"), Order(A, 6, u"x", {Id(2), Id(1)}),
          Put(B, 7, Id(1), u"x", u"one, edited")},
         "x=two;x=one, edited;"},
        {"an entry the move did not know follows the ones it named",
         {Put(A, 1, Id(1), u"x", u"one"), Put(A, 2, Id(2), u"x", u"two"), Order(A, 6, u"x", {Id(2), Id(1)}),
          Put(B, 3, Id(3, B), u"x", u"three")},
         "x=two;x=one;x=three;"},
        {"an entry edited to another short form leaves its order",
         {Put(A, 1, Id(1), u"x", u"one"), Put(A, 2, Id(2), u"x", u"two"), Order(A, 6, u"x", {Id(2), Id(1)}),
          Put(B, 7, Id(2), u"y", u"two")},
         "x=one;y=two;"},
        {"an import on one side, delete all on the other: the imported entries stay",
         {Put(A, 1, Id(1), u"a", u"1"), Put(A, 2, Id(2), u"b", u"2"), Del(A, 10, Id(1)), Del(A, 10, Id(2)),
          Put(B, 8, Id(8, B), u"c", u"3"), Put(B, 9, Id(9, B), u"d", u"4")},
         "c=3;d=4;"},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Merged(c.records), c.glossary);
        // Reversed, deletes and orders arrive before the entries they name, and must still take
        // effect.
        std::vector<JournalRecord> reversed(c.records.rbegin(), c.records.rend());
        EXPECT_EQ(Merged(reversed), c.glossary);
        // Every record is folded twice here, and the oldest come last, when newer ones have
        // already replaced them.
        std::vector<JournalRecord> twice = c.records;
        twice.insert(twice.end(), reversed.begin(), reversed.end());
        EXPECT_EQ(Merged(twice), c.glossary);
    }
}

TEST(SyncMerge, TheClockPassesWhatItHasSeenAndNeverGoesBack) {
    // The milliseconds sit above the low 16 bits, which hold a counter: this is millisecond 5000,
    // count 3.
    const SyncStamp seen = (std::uint64_t{5000} << 16) + 3;
    EXPECT_EQ(NextStamp(0, 1000), std::uint64_t{1000} << 16);
    EXPECT_EQ(NextStamp(seen, 1000), seen + 1);         // the wall clock behind: the counter goes on
    // In the same millisecond, 5000 shifted by 16 is still below seen, whose count is 3, so the
    // counter goes on to 4.
    EXPECT_EQ(NextStamp(seen, 5000), seen + 1);
    // A later millisecond starts the counter at 0 again.
    EXPECT_EQ(NextStamp(seen, 6000), std::uint64_t{6000} << 16);
}

// A device of the simulation: its own records, what it has seen, its clock.
struct Device {
    std::string id;
    // The highest stamp this device has made or received; the next one is made above it.
    SyncStamp clock = 0;
    std::uint64_t skew = 0;  // its wall clock's error
    MergeState state;
    // Only this device's own records. Those received from others go into state alone, so each
    // record has one journal that hands it out.
    std::vector<JournalRecord> journal;
};

// Few short forms and expansions make the devices collide often. The picks in Act use the lengths
// 5 and 4 as plain numbers, so they must change along with these arrays.
const char16_t* const ShortForms[] = {u"a", u"A", u"b", u"cd", u"e"};
const char16_t* const Expansions[] = {u"one", u"two", u"three", u"four"};

void Act(Device& d, std::mt19937& random, std::uint64_t now) {
    auto tick = [&] { return d.clock = NextStamp(d.clock, now + d.skew); };
    // The device and stamp are set here, which is why callers pass a stamp of 0. The record goes
    // into the device's own state as well as its journal, so the next action sees it.
    auto emit = [&](JournalRecord r) {
        r.device = d.id;
        r.stamp = tick();
        FoldRecord(d.state, r);
        d.journal.push_back(r);
    };
    // A copy taken before the action, so the loops and references below stay valid while emit
    // changes the state.
    const std::vector<MergedEntry> shown = MergedGlossary(d.state);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    switch (random() % 6) {
        case 0:
        case 1: {  // add, or import a few
            const int count = random() % 4 == 0 ? 3 : 1;
            for (int i = 0; i < count; ++i) {
                JournalRecord r = Put(d.id, 0, "", ShortForms[pick(5)], Expansions[pick(4)]);
                // The id must hold the stamp that emit is about to set. NextStamp is called
                // without storing its result, so emit's tick computes the same value again: from
                // clock 0 at 1000, both give 1000 shifted by 16. Calling tick here would move the
                // clock, and id and stamp would differ.
                r.entry = EntryIdOf(NextStamp(d.clock, now + d.skew), d.id);
                emit(r);
            }
            break;
        }
        case 2:  // edit
            if (!shown.empty()) {
                const MergedEntry& e = shown[pick(shown.size())];
                // Half of the edits keep the short form; the others pick one anew, which can take
                // the entry out of its old order.
                emit(Put(d.id, 0, e.entry, random() % 2 ? e.shortForm.c_str() : ShortForms[pick(5)], Expansions[pick(4)]));
            }
            break;
        case 3:  // delete
            if (!shown.empty()) emit(Del(d.id, 0, shown[pick(shown.size())].entry));
            break;
        case 4:  // delete all, now and then
            if (random() % 4 == 0) {
                // Only entries this device can see are deleted; those it has not yet received
                // survive, as in the import case of the table.
                for (const MergedEntry& e : shown) emit(Del(d.id, 0, e.entry));
            }
            break;
        case 5: {  // move one entry of a short form up
            for (size_t i = 1; i < shown.size(); ++i) {
                // Looks for the first two neighbours with one order key; without such a pair
                // nothing is emitted.
                if (OrderKeyOf(shown[i].shortForm) != OrderKeyOf(shown[i - 1].shortForm)) continue;
                const std::u16string key = OrderKeyOf(shown[i].shortForm);
                std::vector<std::string> ids;
                for (const MergedEntry& e : shown) {
                    if (OrderKeyOf(e.shortForm) == key) ids.push_back(e.entry);
                }
                const auto at = std::find(ids.begin(), ids.end(), shown[i].entry);
                // at - 1 exists because shown[i - 1] has the same key and so was put in ids
                // earlier. With ids p, q and q found, the new order is q, p.
                std::iter_swap(at, at - 1);
                emit(Order(d.id, 0, key.c_str(), ids));
                break;
            }
            break;
        }
    }
}

void Receive(Device& d, const Device& from) {
    for (const JournalRecord& r : from.journal) {
        // Raising the clock first puts this device's next stamp above all it has seen. Otherwise a
        // device with a slow wall clock could edit an entry and lose to the very version it
        // edited.
        d.clock = std::max(d.clock, r.stamp);
        FoldRecord(d.state, r);
    }
}

TEST(SyncMerge, DevicesThatSawTheSameRecordsHoldTheSameGlossary) {
    const unsigned seed = TestSeed();
    // Puts the seed into every failure message, so that the run can be repeated.
    SCOPED_TRACE(SeedTrace(seed));
    std::mt19937 random(seed);
    for (int run = 0; run < 3000; ++run) {
        std::vector<Device> devices(3);
        for (size_t i = 0; i < devices.size(); ++i) {
            devices[i].id = std::string(16, static_cast<char>('1' + i));
            // Skews reach 49 ms while a step adds at most 2, so the wall clocks often disagree
            // about which action came later.
            devices[i].skew = random() % 50;
        }
        std::uint64_t now = 1000;
        const int steps = 5 + static_cast<int>(random() % 30);
        for (int step = 0; step < steps; ++step) {
            now += random() % 3;  // often the same millisecond
            Device& d = devices[random() % devices.size()];
            // The whole journal is received each time, repeats included, and a device may even
            // pick itself; neither may change the result.
            if (random() % 4 == 0) Receive(d, devices[random() % devices.size()]);
            else Act(d, random, now);
        }
        std::vector<JournalRecord> all;
        for (const Device& d : devices) all.insert(all.end(), d.journal.begin(), d.journal.end());
        // Nobody acts during this last exchange, so afterwards every device has folded all three
        // journals, each in its own order.
        for (Device& d : devices) {
            for (const Device& other : devices) Receive(d, other);
        }
        const std::string expected = Shown(devices[0].state);
        for (const Device& d : devices) ASSERT_EQ(Shown(d.state), expected) << "run " << run;
        for (int order = 0; order < 3; ++order) {
            std::vector<JournalRecord> shuffled = all;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            // The first half comes again after the shuffle: of 9 records, 4 are folded a second
            // time, late.
            shuffled.insert(shuffled.end(), all.begin(), all.begin() + static_cast<long>(all.size() / 2));
            // A fresh state fed in random order must match devices that built theirs step by step.
            ASSERT_EQ(Merged(shuffled), expected) << "run " << run;
        }
    }
}

}  // namespace
