#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "platform/object_store.h"
#include "platform/sqlite_database.h"
#include "tests/support/device_fixture.h"
#include "tests/support/store_faults.h"

namespace {

// An identifier holds its number in the high 16 bits and its type in the low 16. Name is 65567,
// that is 0x1001F, so shifting it right by 16 gives back 1; the traces in these tests print that
// number.
constexpr CEPROPID Name = PropertyId(1, CEVT_LPWSTR);
constexpr CEPROPID Note = PropertyId(2, CEVT_LPWSTR);
constexpr CEPROPID Other = PropertyId(3, CEVT_LPWSTR);

// Holds one database and one open handle for each test. A seek moves only the handle it is given,
// so a helper that must not disturb db_ opens a handle of its own.
class ObjectStoreTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        SORTORDERSPEC order{Name, CEDB_SORT_CASEINSENSITIVE};
        // The name is created as "People" and opened below as "people", so every test's setup also
        // depends on names being matched without regard to case.
        oid_ = CeCreateDatabase(u"People", 7, 1, &order);
        ASSERT_NE(oid_, 0u);
        // Zero asks for the lookup by name; the call then stores the identifier it found, which
        // must be the one creation returned.
        CEOID opened = 0;
        db_ = CeOpenDatabase(&opened, u"people", Name, 0, nullptr);
        ASSERT_NE(db_, INVALID_HANDLE_VALUE);
        EXPECT_EQ(opened, oid_);
    }
    void TearDown() override {
        // The handle goes first, while the device it belongs to is still set up.
        CloseHandle(db_);
        DeviceTest::TearDown();
    }

    // Record 0 adds a new record, and any other value changes that record; either way the result
    // is the record's identifier, or 0 on failure. The properties are passed in the order listed,
    // which the tests of stored order rely on. Only pointers to the texts are put in the values,
    // so the texts must live until the call returns.
    CEOID Write(CEOID record, std::vector<std::pair<CEPROPID, const char16_t*>> properties) {
        std::vector<CEPROPVAL> values;
        for (const auto& [id, text] : properties) values.push_back({id, 0, 0, {text}});
        return CeWriteRecordProps(db_, record, static_cast<WORD>(values.size()), values.data());
    }

    // The names in sort order, through a second handle.
    std::vector<std::u16string> Names() {
        // A filled-in identifier with a null name opens by identifier, the opposite of the lookup
        // in SetUp. The separate handle leaves the position of db_ untouched.
        CEOID oid = oid_;
        HANDLE other = CeOpenDatabase(&oid, nullptr, Name, 0, nullptr);
        std::vector<std::u16string> names;
        // The block starts out null and each read may reallocate it, so one block serves the whole
        // loop and is freed once at the end. Each name is copied into a string before the next
        // read overwrites it.
        BYTE* block = nullptr;
        DWORD size = 0;
        // The first seek goes to index 0 and the later ones move one record on; the 0 returned
        // past the last record ends the loop, and does so at once for an empty database.
        for (CEOID r = CeSeekDatabase(other, CEDB_SEEK_BEGINNING, 0, nullptr); r; r = CeSeekDatabase(other, CEDB_SEEK_CURRENT, 1, nullptr)) {
            WORD count = 1;
            CeReadRecordProps(other, CEDB_ALLOWREALLOC, &count, &Name, &block, &size);
            names.push_back(reinterpret_cast<CEPROPVAL*>(block)->val.lpwstr);
        }
        LocalFree(block);
        CloseHandle(other);
        return names;
    }

    // What `handle` lands on and reads: "record:" and each property as
    // " number=text" (" number!" when missing); "0" for a seek that finds nothing.
    static std::string Landed(HANDLE handle, CEOID found, WORD count = 0, const CEPROPID* ids = nullptr) {
        if (found == 0) return "0";
        BYTE* block = nullptr;
        DWORD size = 0;
        std::string text = std::to_string(found) + ":";
        // With a count of 0 and null ids the read returns every property and sets count to how
        // many there are, which bounds the loop below. A read that fails shows as "?" in the
        // trace.
        if (CeReadRecordProps(handle, CEDB_ALLOWREALLOC, &count, ids, &block, &size) != found) return text + "?";
        const auto* values = reinterpret_cast<const CEPROPVAL*>(block);
        for (WORD i = 0; i < count; ++i) {
            text += " " + std::to_string(values[i].propid >> 16);
            // A property that was asked for but is not in the record still takes its place in the
            // result, marked by this flag. Its string must not be followed.
            if (values[i].wFlags & CEDB_PROPNOTFOUND) {
                text += "!";
                continue;
            }
            text += "=";
            // Narrowing each unit to a char keeps the text only for ASCII, so use this helper with
            // ASCII values.
            for (const char16_t* unit = values[i].val.lpwstr; *unit; ++unit) text += static_cast<char>(*unit);
        }
        LocalFree(block);
        return text;
    }

    CEOID oid_ = 0;
    HANDLE db_ = INVALID_HANDLE_VALUE;
};

TEST_F(ObjectStoreTest, DatabasesAreFoundByNameOrIdentifierAndDescribed) {
    SORTORDERSPEC order{Name, CEDB_SORT_CASEINSENSITIVE};
    // "PEOPLE" differs from the existing name only in case, so it counts as a duplicate.
    EXPECT_EQ(CeCreateDatabase(u"PEOPLE", 7, 1, &order), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DUP_NAME);
    CEOID none = 0;
    EXPECT_EQ(CeOpenDatabase(&none, u"Nobody", Name, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The identifier is right here, so the sort property is the only reason left for the open to
    // fail.
    CEOID oid = oid_;
    EXPECT_EQ(CeOpenDatabase(&oid, nullptr, Note, 0, nullptr), INVALID_HANDLE_VALUE) << "not its sort property";

    // One record, so that the count in the description below has something to show.
    Write(0, {{Name, u"a"}});
    CEOIDINFO info;
    ASSERT_TRUE(CeOidGetInfo(oid_, &info));
    EXPECT_EQ(info.wObjType, OBJTYPE_DATABASE);
    EXPECT_EQ(std::u16string(info.infDatabase.szDbaseName), u"People");
    EXPECT_EQ(info.infDatabase.dwDbaseType, 7u);
    EXPECT_EQ(info.infDatabase.wNumRecords, 1u);
    EXPECT_EQ(info.infDatabase.rgSortSpecs[0].propid, Name);
    EXPECT_TRUE(CeDeleteDatabase(oid_));
    EXPECT_FALSE(CeOidGetInfo(oid_, &info));
    // db_ is still open although its database is gone; a seek through it finds nothing.
    EXPECT_EQ(CeSeekDatabase(db_, CEDB_SEEK_BEGINNING, 0, nullptr), 0u);
}

TEST_F(ObjectStoreTest, ReadsReturnTheChosenPropertiesInOneBlock) {
    // Note is written before Name although its number is higher, so the order written and the
    // order by number can be told apart below.
    CEOID r = Write(0, {{Note, u"second"}, {Name, u"first"}});
    ASSERT_EQ(CeSeekDatabase(db_, CEDB_SEEK_CEOID, r, nullptr), r);
    BYTE* block = nullptr;
    DWORD size = 0;
    WORD count = 0;
    ASSERT_EQ(CeReadRecordProps(db_, CEDB_ALLOWREALLOC, &count, nullptr, &block, &size), r);
    ASSERT_EQ(count, 2);
    auto* values = reinterpret_cast<CEPROPVAL*>(block);
    EXPECT_EQ(values[0].propid, Note) << "in the order first written";
    EXPECT_EQ(std::u16string(values[1].val.lpwstr), u"first");

    // The answer follows the order asked for, not the stored order: slot 0 is Other, which the
    // record lacks, and slot 1 is Name.
    const CEPROPID chosen[2] = {Other, Name};
    count = 2;
    ASSERT_EQ(CeReadRecordProps(db_, CEDB_ALLOWREALLOC, &count, chosen, &block, &size), r);
    // The read may have moved the block, so the pointer taken before it can no longer be used.
    values = reinterpret_cast<CEPROPVAL*>(block);
    EXPECT_EQ(values[0].wFlags, CEDB_PROPNOTFOUND);
    EXPECT_EQ(std::u16string(values[1].val.lpwstr), u"first");
    LocalFree(block);

    // Without CEDB_ALLOWREALLOC the caller's buffer has to do. Eight bytes cannot hold two
    // properties, so the read fails and size is raised from 8 to what would be enough.
    BYTE small[8];
    BYTE* fixed = small;
    size = sizeof small;
    count = 0;
    EXPECT_EQ(CeReadRecordProps(db_, 0, &count, nullptr, &fixed, &size), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_GT(size, sizeof small) << "the size needed";
}

TEST_F(ObjectStoreTest, WritingTheSortPropertyMovesTheRecordAndPositionsFollowIt) {
    // The mixed case matters: by code unit "Bob" and "Carol" would come before "alice", while
    // ignoring case gives alice, Bob, Carol.
    CEOID bob = Write(0, {{Name, u"Bob"}});
    Write(0, {{Name, u"alice"}});
    Write(0, {{Name, u"Carol"}});
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"alice", u"Bob", u"Carol"}));
    // 99 is no possible index among three records, so the 1 expected below must have been stored
    // by the seek.
    DWORD index = 99;
    ASSERT_EQ(CeSeekDatabase(db_, CEDB_SEEK_CEOID, bob, &index), bob);
    EXPECT_EQ(index, 1u);
    // The new name moves the record from index 1 to index 2 under the same identifier. The step of
    // one below then finds nothing, because db_ moved along with it; had the handle kept index 1,
    // it would have found a record.
    EXPECT_EQ(Write(bob, {{Name, u"dave"}, {Note, u"renamed"}}), bob);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"alice", u"Carol", u"dave"}));
    EXPECT_EQ(CeSeekDatabase(db_, CEDB_SEEK_CURRENT, 1, nullptr), 0u) << "the handle stands on dave, the last";
    EXPECT_EQ(CeSeekDatabase(db_, CEDB_SEEK_BEGINNING, 2, &index), bob);
    EXPECT_EQ(index, 2u);
    const char16_t* bad = u"x";
    // The low half, 0x0013, is not the 0x001F that the string identifiers carry, so the write is
    // refused and the count of three records stays as it was.
    CEPROPVAL wrongType{PropertyId(4, 0x0013), 0, 0, {bad}};
    EXPECT_EQ(CeWriteRecordProps(db_, 0, 1, &wrongType), 0u) << "only strings are stored";
    EXPECT_EQ(Names().size(), 3u);
}

TEST_F(ObjectStoreTest, WriteGroupsNestAndOnlyTheOutermostCommitStores) {
    // Two begins take two commits. The first commit only closes the inner group, the second closes
    // the outer one, and a third has nothing left to close.
    ASSERT_TRUE(CeBeginWrites());
    Write(0, {{Name, u"one"}});
    ASSERT_TRUE(CeBeginWrites()) << "a nested group joins";
    Write(0, {{Name, u"two"}});
    ASSERT_TRUE(CeCommitWrites());
    ASSERT_TRUE(CeCommitWrites());
    EXPECT_FALSE(CeCommitWrites()) << "no group is open";
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"one", u"two"}));
}

// A group that adds more records than the store holds builds the order's
// index once, as it commits; fewer leave it be, and a failed group keeps the
// index and the records as they were.
TEST_F(ObjectStoreTest, AGroupOfManyNewRecordsBuildsTheOrderAsItCommits) {
    const auto indexed = [this] {
        sqlite3* raw = nullptr;
        sqlite3_stmt* s = nullptr;
        int found = -1;
        if (sqlite3_open((root_ + "/objectstore.sqlite3").c_str(), &raw) == SQLITE_OK &&
            sqlite3_prepare_v2(raw, "SELECT count(*) FROM sqlite_master WHERE name = 'packed_records_order'", -1, &s,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            found = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
        sqlite3_close(raw);
        return found == 1;
    };
    EXPECT_FALSE(CeDeferRecordOrder(5)) << "outside a group";
    Write(0, {{Name, u"m"}});
    Write(0, {{Name, u"c"}});
    struct {
        const char* label;
        DWORD expected;
        std::vector<const char16_t*> added;
        bool fails;  // the last write fails
        std::vector<std::u16string> names;
    } cases[] = {
        {"no more than the store holds", 2, {u"z", u"a"}, false, {u"a", u"c", u"m", u"z"}},
        {"more than the store holds", 5, {u"z", u"y", u"b", u"a"}, false,
         {u"a", u"a", u"b", u"c", u"m", u"y", u"z", u"z"}},
        {"a failed group", 9, {u"q", u"d"}, true, {u"a", u"a", u"b", u"c", u"m", u"y", u"z", u"z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(CeBeginWrites());
        EXPECT_TRUE(CeDeferRecordOrder(c.expected));
        for (std::size_t i = 0; i < c.added.size(); ++i) {
            if (c.fails && i + 1 == c.added.size()) InjectStepFault(1, SQLITE_IOERR);
            EXPECT_EQ(Write(0, {{Name, c.added[i]}}) == 0, c.fails && i + 1 == c.added.size());
        }
        InjectStepFault(0, 0);
        EXPECT_EQ(CeCommitWrites() != FALSE, !c.fails);
        EXPECT_TRUE(indexed());
        EXPECT_EQ(Names(), c.names);
    }
}

// Inside a read group seeks walk on with one statement; what they land on and
// read is what the same calls give one by one outside a group.
TEST_F(ObjectStoreTest, GroupedReadsGiveWhatSingleReadsGive) {
    const CEOID b1 = Write(0, {{Name, u"b1"}, {Note, u"n1"}});
    const CEOID b2 = Write(0, {{Name, u"b2"}});
    // "B3" sorts after "b2" only when case is ignored, and its properties are stored as Note,
    // Name, Other, so reading Other alone has to pass the two before it.
    const CEOID b3 = Write(0, {{Note, u"n3"}, {Name, u"B3"}, {Other, u"o3"}});
    const CEOID c4 = Write(0, {{Name, u"c4"}, {Note, u"n4"}});
    const CEPROPID noteAndName[2] = {Note, Name};
    const CEPROPID other[1] = {Other};
    const char16_t* b = u"b";
    const CEPROPVAL fromB{Name, 0, 0, {b}};
    // Runs one fixed series of seeks and reads on a handle and joins what each gave into a single
    // text, so the runs inside and outside a group can be compared whole.
    const auto Steps = [&](HANDLE h) {
        std::string trace;
        const auto Step = [&](DWORD type, std::uintptr_t value, WORD count = 0, const CEPROPID* ids = nullptr) {
            // The seek is an argument of Landed, so it has finished and moved the handle before
            // Landed reads from it.
            trace += (trace.empty() ? "" : " | ") + Landed(h, CeSeekDatabase(h, type, value, nullptr), count, ids);
        };
        Step(CEDB_SEEK_VALUEGREATER, reinterpret_cast<std::uintptr_t>(&fromB));
        Step(CEDB_SEEK_CURRENT, 1, 2, noteAndName);
        Step(CEDB_SEEK_CURRENT, 1, 1, other);  // a walk steps only as far as o3
        Step(CEDB_SEEK_CURRENT, 0);            // and then on to the rest of b3
        // After b3 only c4 is left, so two steps on find nothing and the trace shows 0. The next
        // seek counts from the beginning and does not depend on where this one left the handle.
        Step(CEDB_SEEK_CURRENT, 2);            // past the last
        Step(CEDB_SEEK_BEGINNING, 2, 1, other);
        Step(CEDB_SEEK_CURRENT, 1);
        return trace;
    };
    // Asking b2 for Note and Name gives "2! 1=b2": the order asked for, with the absent note
    // marked. The whole read of b3 gives 2, 1, 3, the order in which it was written.
    const std::string expected = std::to_string(b1) + ": 1=b1 2=n1 | " + std::to_string(b2) + ": 2! 1=b2 | " +
                                 std::to_string(b3) + ": 3=o3 | " + std::to_string(b3) + ": 2=n3 1=B3 3=o3 | 0 | " +
                                 std::to_string(b3) + ": 3=o3 | " + std::to_string(c4) + ": 1=c4 2=n4";
    EXPECT_EQ(Steps(db_), expected);
    ASSERT_TRUE(CeBeginReads());
    // Both begins must be matched by an end, and the end after those two must fail.
    ASSERT_TRUE(CeBeginReads()) << "groups nest";
    EXPECT_EQ(Steps(db_), expected);
    EXPECT_TRUE(CeEndReads());
    EXPECT_TRUE(CeEndReads());
    EXPECT_FALSE(CeEndReads()) << "no group is open";
}

// A record's sort property whose value is its sort key (the order's case
// folding leaves it as it is) is stored once, in the key; any other value in
// full, and every one reads back as written.
TEST_F(ObjectStoreTest, AValueThatIsItsSortKeyIsStoredOnce) {
    SORTORDERSPEC exact{Name, 0};
    const CEOID exactOid = CeCreateDatabase(u"Exact", 7, 1, &exact);
    CEOID opened = exactOid;
    HANDLE exactDb = CeOpenDatabase(&opened, nullptr, Name, 0, nullptr);
    ASSERT_NE(exactDb, INVALID_HANDLE_VALUE);
    const struct {
        const char* label;
        HANDLE database;
        const char16_t* name;
        const char16_t* note;  // null: none
        const char* blob;      // as hex
    } cases[] = {
        {"lower case, the order ignoring case: in the key", db_, u"ann", nullptr, "05"},
        {"capitals, the order ignoring case: in full", db_, u"Ann", nullptr, "0403416E6E"},
        {"capitals, the order keeping case: in the key", exactDb, u"Ann", nullptr, "05"},
        {"another property after it, in full", db_, u"bo", u"x", "05080178"},
        {"the sort property written after another", db_, u"cy", u"", "080005"},
    };
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/objectstore.sqlite3").c_str(), &raw), SQLITE_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CEPROPVAL values[2] = {{Name, 0, 0, {c.name}}, {Note, 0, 0, {c.note}}};
        if (c.note && !*c.note) std::swap(values[0], values[1]);
        const CEOID record = CeWriteRecordProps(c.database, 0, c.note ? 2 : 1, values);
        ASSERT_NE(record, 0u);
        const std::string sql = "SELECT hex(props) FROM packed_records WHERE oid = " + std::to_string(record);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), std::string(c.blob));
        sqlite3_finalize(s);
        std::string expected = std::to_string(record) + ":";
        const auto text = [](const char16_t* units) {
            std::string t;
            for (; *units; ++units) t += static_cast<char>(*units);
            return t;
        };
        for (const CEPROPVAL& value : values) {
            if (value.val.lpwstr) expected += " " + std::to_string(value.propid >> 16) + "=" + text(value.val.lpwstr);
            if (!c.note) break;
        }
        EXPECT_EQ(Landed(c.database, CeSeekDatabase(c.database, CEDB_SEEK_CEOID, record, nullptr)), expected);
    }
    sqlite3_close(raw);
    CloseHandle(exactDb);
}

// Seeks by position from either end, and back from a record as well as
// forward, land on the same records whether or not they are grouped, equal
// keys in their order; one past either end finds nothing.
TEST_F(ObjectStoreTest, SeeksByPositionGoFromEitherEndAndEitherWay) {
    const CEOID a = Write(0, {{Name, u"a"}});
    const CEOID x = Write(0, {{Name, u"b"}, {Note, u"x"}});
    const CEOID y = Write(0, {{Name, u"B"}, {Note, u"y"}});
    const CEOID z = Write(0, {{Name, u"b"}, {Note, u"z"}});
    const CEOID c = Write(0, {{Name, u"c"}});
    const auto back = [](int count) { return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(-count)); };
    const struct {
        const char* label;
        DWORD type;
        std::uintptr_t value;
        CEOID landed;
    } seeks[] = {
        {"the last", CEDB_SEEK_END, 0, c},
        {"back from the last", CEDB_SEEK_END, 2, y},
        {"and on from there", CEDB_SEEK_CURRENT, 1, z},
        {"the first from the end", CEDB_SEEK_END, 4, a},
        {"one past the first", CEDB_SEEK_END, 5, 0},
        {"from the beginning", CEDB_SEEK_BEGINNING, 3, z},
        {"back over equal keys", CEDB_SEEK_CURRENT, back(2), x},
        {"back to the first", CEDB_SEEK_CURRENT, back(1), a},
        {"forward over equal keys", CEDB_SEEK_CURRENT, 3, z},
        {"one forward after a walk's landing", CEDB_SEEK_CURRENT, 1, c},
        {"back past the first", CEDB_SEEK_CURRENT, back(5), 0},
    };
    for (const bool grouped : {false, true}) {
        if (grouped) ASSERT_TRUE(CeBeginReads());
        for (const auto& seek : seeks) {
            SCOPED_TRACE(std::string(seek.label) + (grouped ? ", grouped" : ""));
            EXPECT_EQ(CeSeekDatabase(db_, seek.type, seek.value, nullptr), seek.landed);
            if (seek.landed == 0) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
            } else {
                EXPECT_NE(Landed(db_, seek.landed), std::to_string(seek.landed) + ":?") << "it reads the record";
            }
            if (seek.landed == 0) CeSeekDatabase(db_, CEDB_SEEK_CEOID, z, nullptr);
        }
        if (grouped) EXPECT_TRUE(CeEndReads());
    }
}

// Everything a read group reads comes from one snapshot, counts included,
// until the group ends or this process writes; and the group leaves no
// transaction open.
TEST_F(ObjectStoreTest, AReadGroupReadsOneSnapshotUntilItEndsOrWrites) {
    const CEOID first = Write(0, {{Name, u"a"}});
    const CEOID second = Write(0, {{Name, u"b"}});
    Write(0, {{Name, u"c"}});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/objectstore.sqlite3").c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    const auto count = [this] {
        CEOIDINFO info;
        return CeOidGetInfo(oid_, &info) ? static_cast<int>(info.infDatabase.wNumRecords) : -1;
    };
    // As this layout's writers delete: the record, and one off its database's count.
    const auto deleteElsewhere = [this, other](CEOID record) {
        const std::string sql = "BEGIN; DELETE FROM packed_records WHERE oid = " + std::to_string(record) +
                                "; UPDATE record_counts SET records = records - 1 WHERE db = " + std::to_string(oid_) +
                                "; COMMIT";
        return sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };

    ASSERT_TRUE(CeBeginReads());
    EXPECT_EQ(count(), 3);
    ASSERT_TRUE(deleteElsewhere(first));
    EXPECT_EQ(count(), 3) << "the group's snapshot";
    EXPECT_EQ(CeSeekDatabase(db_, CEDB_SEEK_BEGINNING, 0, nullptr), first);
    EXPECT_EQ(CeSeekDatabase(db_, CEDB_SEEK_END, 2, nullptr), first);
    EXPECT_TRUE(CeEndReads());
    EXPECT_FALSE(TransactionLeftOpen("objectstore.sqlite3"));
    EXPECT_EQ(count(), 2) << "the store as it is now";

    ASSERT_TRUE(CeBeginReads());
    EXPECT_EQ(CeSeekDatabase(db_, CEDB_SEEK_BEGINNING, 0, nullptr), second);
    ASSERT_TRUE(deleteElsewhere(second));
    EXPECT_EQ(count(), 2);
    EXPECT_NE(Write(0, {{Name, u"d"}}), 0u) << "a write inside a group";
    EXPECT_EQ(count(), 2) << "sees the store as it is then: one deleted, one added";
    EXPECT_TRUE(CeEndReads());
    EXPECT_FALSE(TransactionLeftOpen("objectstore.sqlite3"));
    sqlite3_close(other);
}

// The count of records is stored: it follows every write and delete, alone
// or grouped, counts a group's changes inside it, and a group that fails
// leaves it as it was, as does a write that fails.
TEST_F(ObjectStoreTest, TheCountFollowsEveryChangeAndAFailedOneLeavesIt) {
    const auto count = [](CEOID database) {
        CEOIDINFO info;
        return CeOidGetInfo(database, &info) ? static_cast<int>(info.infDatabase.wNumRecords) : -1;
    };
    const CEOID a = Write(0, {{Name, u"a"}});
    Write(0, {{Name, u"b"}});
    EXPECT_EQ(count(oid_), 2) << "lone writes";
    EXPECT_TRUE(CeDeleteRecord(db_, a));
    EXPECT_EQ(count(oid_), 1) << "a lone delete";
    EXPECT_FALSE(CeDeleteRecord(db_, a));
    EXPECT_EQ(count(oid_), 1) << "a record deleted already";

    ASSERT_TRUE(CeBeginWrites());
    const CEOID c = Write(0, {{Name, u"c"}});
    Write(0, {{Name, u"d"}});
    EXPECT_TRUE(CeDeleteRecord(db_, c));
    EXPECT_EQ(count(oid_), 2) << "inside the group";
    ASSERT_TRUE(CeCommitWrites());
    EXPECT_EQ(count(oid_), 2);

    ASSERT_TRUE(CeBeginWrites());
    Write(0, {{Name, u"e"}});
    InjectStepFault(1, SQLITE_IOERR);
    EXPECT_EQ(Write(0, {{Name, u"f"}}), 0u);
    EXPECT_FALSE(CeCommitWrites());
    EXPECT_EQ(count(oid_), 2) << "a failed group";
    // A lone write failing at each of its steps in turn, then one that succeeds.
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        InjectStepFault(step, SQLITE_IOERR);
        const CEOID written = Write(0, {{Name, u"g"}});
        const bool reached = !StepFaultPending();
        InjectStepFault(0, 0);
        if (!reached) {
            EXPECT_NE(written, 0u);
            EXPECT_EQ(count(oid_), 3) << "the write that succeeded";
            break;
        }
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(count(oid_), 2) << "a failed lone write";
    }

    SORTORDERSPEC order{Name, 0};
    const CEOID other = CeCreateDatabase(u"Other", 1, 1, &order);
    EXPECT_EQ(count(other), 0) << "a new database";
    EXPECT_TRUE(CeDeleteDatabase(oid_));
    EXPECT_EQ(count(other), 0);
    EXPECT_EQ(count(oid_), -1) << "a deleted database";
}

// A walk belongs to one handle and never outlives a write: another handle's
// walk, or a delete under it, leaves each handle's next seek exact.
TEST_F(ObjectStoreTest, AWalkGivesWayToOtherHandlesAndToWrites) {
    const CEOID a1 = Write(0, {{Name, u"a1"}});
    const CEOID a2 = Write(0, {{Name, u"a2"}});
    const CEOID a3 = Write(0, {{Name, u"a3"}});
    const CEOID a4 = Write(0, {{Name, u"a4"}});
    CEOID oid = oid_;
    HANDLE other = CeOpenDatabase(&oid, nullptr, Name, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const char16_t* a = u"a";
    const char16_t* a3Name = u"a3";
    // VALUEGREATER also lands on an equal value: seeking from "a3" finds a3 itself, while "a"
    // equals no name and finds the first one after it, a1.
    const CEPROPVAL fromA{Name, 0, 0, {a}}, fromA3{Name, 0, 0, {a3Name}};
    ASSERT_TRUE(CeBeginReads());
    EXPECT_EQ(CeSeekDatabase(db_, CEDB_SEEK_VALUEGREATER, reinterpret_cast<std::uintptr_t>(&fromA), nullptr), a1);
    EXPECT_EQ(CeSeekDatabase(other, CEDB_SEEK_VALUEGREATER, reinterpret_cast<std::uintptr_t>(&fromA3), nullptr), a3);
    // The other handle was the last to seek and stands on a3. Were the position shared, this step
    // would give a4 instead of a2.
    EXPECT_EQ(CeSeekDatabase(db_, CEDB_SEEK_CURRENT, 1, nullptr), a2) << "from its own position, not the other walk's";
    // The handle stands on a3 with a4 next. Deleting a4 and adding a3b, which sorts between them,
    // changes what follows, so rows fetched ahead before the writes would give the wrong answer.
    EXPECT_TRUE(CeDeleteRecord(other, a4));
    const CEOID a3b = Write(0, {{Name, u"a3b"}});
    EXPECT_EQ(CeSeekDatabase(other, CEDB_SEEK_CURRENT, 1, nullptr), a3b) << "what was written is walked on to";
    EXPECT_EQ(CeSeekDatabase(other, CEDB_SEEK_CURRENT, 1, nullptr), 0u) << "what was deleted is not";
    // A step of 0 stays in place, which shows that the writes and the other handle's seeks left
    // db_ on a2.
    EXPECT_EQ(Landed(db_, CeSeekDatabase(db_, CEDB_SEEK_CURRENT, 0, nullptr)), std::to_string(a2) + ": 1=a2");
    EXPECT_TRUE(CeEndReads());
    CloseHandle(other);
}

// The newest record's identifier, once deleted, is given to no other: not by
// a lone write, not inside a group, nor by a group after a lone write.
TEST_F(ObjectStoreTest, AnIdentifierIsNeverGivenTwice) {
    const CEOID first = Write(0, {{Name, u"a"}});
    ASSERT_TRUE(CeDeleteRecord(db_, first));
    // The deleted record was the only one, so numbering from the highest identifier still in the
    // table would hand out the same number again here.
    const CEOID alone = Write(0, {{Name, u"a"}});
    EXPECT_GT(alone, first);
    ASSERT_TRUE(CeDeleteRecord(db_, alone));
    ASSERT_TRUE(CeBeginWrites());
    const CEOID grouped = Write(0, {{Name, u"b"}});
    EXPECT_TRUE(CeDeleteRecord(db_, grouped));
    // The same check inside an open group, where the deletion of the newest record has not been
    // committed yet.
    const CEOID again = Write(0, {{Name, u"c"}});
    EXPECT_TRUE(CeCommitWrites());
    EXPECT_GT(grouped, alone);
    EXPECT_GT(again, grouped);
    ASSERT_TRUE(CeDeleteRecord(db_, again));
    EXPECT_GT(Write(0, {{Name, u"d"}}), again) << "the group's identifiers were stored with it";
}

// Values of every width come back unit for unit, a lone surrogate half too,
// and sort in code-unit order: a surrogate pair before U+FF41.
TEST_F(ObjectStoreTest, AnyUnitsComeBackAsWrittenAndSortByUnit) {
    // Half of a surrogate pair on its own is not valid UTF-16, so a strict conversion on the way
    // in or out would replace or refuse it.
    const std::u16string lone(1, char16_t(0xDC00));
    // U+1F600 is stored as the units D83D DE00 and so sorts before FF41, though its code point is
    // higher. Ordering by code point, or by UTF-8 bytes, would swap the two.
    for (const char16_t* name : {u"\uFF41", u"\U0001F600", u"\u4E00", u"\u00E9", u"z"}) Write(0, {{Name, name}});
    const CEOID odd = Write(0, {{Name, u"~"}, {Note, lone.c_str()}});
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"z", u"~", u"\u00E9", u"\u4E00", u"\U0001F600", u"\uFF41"}));
    ASSERT_EQ(CeSeekDatabase(db_, CEDB_SEEK_CEOID, odd, nullptr), odd);
    BYTE* block = nullptr;
    DWORD size = 0;
    WORD count = 1;
    ASSERT_EQ(CeReadRecordProps(db_, CEDB_ALLOWREALLOC, &count, &Note, &block, &size), odd);
    EXPECT_EQ(std::u16string(reinterpret_cast<CEPROPVAL*>(block)->val.lpwstr), lone);
    LocalFree(block);
}

// Properties written into the file by something else are checked as they
// are read: a number or a length running past the blob's end, bytes no unit
// is written as, or no property at all, are invalid data, for a single read
// and for a walk.
TEST_F(ObjectStoreTest, MalformedStoredPropertiesAreInvalidData) {
    const CEOID record = Write(0, {{Name, u"ann"}});
    const char* const blobs[] = {
        "x'04FF'",          // property 1: the length's last byte is missing
        "x'0405616263'",    // five bytes said, three there
        "x'0402C328'",      // no continuation byte after C3
        "x'0401E2'",        // a three-byte unit cut short by its length
        "x'06'",            // a type said to follow, and none there
        "x'FFFFFFFF0F'",    // a property number past 16 bits
        "x''",
    };
    for (const char* blob : blobs) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((root_ + "/objectstore.sqlite3").c_str(), &raw), SQLITE_OK);
        const std::string update = std::string("UPDATE packed_records SET props = ") + blob;
        ASSERT_EQ(sqlite3_exec(raw, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        for (bool walking : {false, true}) {
            if (walking) {
                ASSERT_TRUE(CeBeginReads());
            }
            ASSERT_EQ(CeSeekDatabase(db_, CEDB_SEEK_BEGINNING, 0, nullptr), record);
            BYTE* block = nullptr;
            DWORD size = 0;
            WORD count = 0;
            EXPECT_EQ(CeReadRecordProps(db_, CEDB_ALLOWREALLOC, &count, nullptr, &block, &size), 0u) << blob;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << blob;
            LocalFree(block);
            if (walking) {
                EXPECT_TRUE(CeEndReads());
            }
        }
    }
}

// Stores as earlier releases left them, in the layouts before this one: each
// made by those releases (the properties are UTF-16 in the machine's order,
// and these tests run on little-endian machines).
const char* const FirstTables =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE databases(oid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, folded TEXT NOT NULL UNIQUE,"
    " type INTEGER NOT NULL, sort_property INTEGER NOT NULL, sort_flags INTEGER NOT NULL);"
    "CREATE TABLE records(oid INTEGER PRIMARY KEY AUTOINCREMENT, db INTEGER NOT NULL, sort_key BLOB NOT NULL);"
    "CREATE INDEX records_order ON records(db, sort_key, oid);"
    "CREATE TABLE properties(record INTEGER NOT NULL, propid INTEGER NOT NULL, position INTEGER NOT NULL,"
    " value BLOB NOT NULL, PRIMARY KEY(record, propid)) WITHOUT ROWID;";

// Layout 1, the first release's: a table of properties with their places,
// big-endian keys, AUTOINCREMENT numbering.
const std::string FirstLayout = std::string(FirstTables) +
    "INSERT INTO databases VALUES(1, 'People', 'people', 7, 65567, 2);"
    // bob (1), al (2), a record without properties (3), and a deleted newest one (6)
    "INSERT INTO records VALUES(1, 1, x'0062006F0062'), (2, 1, x'0061006C'), (3, 1, x'0063'), (6, 1, x'007A');"
    "DELETE FROM records WHERE oid = 6;"
    "INSERT INTO properties VALUES(1, 131103, 1, x'6E006F0074006500'), (1, 65567, 2, x'42006F006200'),"
    " (2, 65567, 1, x'61006C00');";

// Layout 2, with no version, after the first release opened it: that release
// made its empty table of properties beside the records, which hold their own.
const char* const SecondLayoutOpenedByTheFirst =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE databases(oid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, folded TEXT NOT NULL UNIQUE,"
    " type INTEGER NOT NULL, sort_property INTEGER NOT NULL, sort_flags INTEGER NOT NULL);"
    "CREATE TABLE records(oid INTEGER PRIMARY KEY, db INTEGER NOT NULL, sort_key BLOB NOT NULL, props BLOB NOT NULL);"
    "CREATE INDEX records_order ON records(db, sort_key);"
    "CREATE TABLE record_ids(used INTEGER NOT NULL);"
    "INSERT INTO databases VALUES(1, 'Glossary', 'glossary', 22, 65567, 2);"
    "INSERT INTO records VALUES(1, 1, x'627262', x'9f8004036272629f80080d6265207269676874206261636b'),"
    " (2, 1, x'6c6f6c', x'9f8004036c6f6c9f8008086c61756768696e67');"
    "INSERT INTO record_ids VALUES(4);"
    "CREATE TABLE properties(record INTEGER NOT NULL, propid INTEGER NOT NULL, position INTEGER NOT NULL,"
    " value BLOB NOT NULL, PRIMARY KEY(record, propid)) WITHOUT ROWID;";

// Layout 3, this one, after the first release opened it and added "afk" and
// "ttyl" to a glossary of "brb", "lol" and "zzz": into tables of its own,
// numbered from 1 again.
const std::string ThirdLayoutAddedToByTheFirst = std::string(FirstTables) +
    "PRAGMA user_version = 3;"
    "CREATE TABLE packed_records(oid INTEGER PRIMARY KEY, db INTEGER NOT NULL, sort_key BLOB NOT NULL,"
    " props BLOB NOT NULL);"
    "CREATE INDEX packed_records_order ON packed_records(db, sort_key);"
    "CREATE TABLE record_ids(used INTEGER NOT NULL);"
    "INSERT INTO databases VALUES(1, 'Glossary', 'glossary', 22, 65567, 2);"
    "INSERT INTO packed_records VALUES(1, 1, x'627262', x'9f8004036272629f80080d6265207269676874206261636b'),"
    " (2, 1, x'6c6f6c', x'9f8004036c6f6c9f8008086c61756768696e67'),"
    " (3, 1, x'7a7a7a', x'9f8004037a7a7a9f800804676f6e65');"
    "INSERT INTO record_ids VALUES(3);"
    "INSERT INTO records VALUES(1, 1, x'00610066006b'), (2, 1, x'007400740079006c');"
    "INSERT INTO properties VALUES(1, 65567, 1, x'610066006b00'),"
    " (1, 131103, 2, x'61007700610079002000660072006f006d0020006b006500790062006f00610072006400'),"
    " (2, 65567, 1, x'7400740079006c00'),"
    " (2, 131103, 2, x'740061006c006b00200074006f00200079006f00750020006c006100740065007200');";

class EarlierStoreTest : public DeviceTest {
protected:
    void MakeStore(const std::string& sql) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((root_ + "/objectstore.sqlite3").c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }

    // Every record in store order, each as "id: number=text ...", joined by " | ".
    static std::string Listed(HANDLE database) {
        std::string listed;
        BYTE* block = nullptr;
        DWORD size = 0;
        for (CEOID r = CeSeekDatabase(database, CEDB_SEEK_BEGINNING, 0, nullptr); r;
             r = CeSeekDatabase(database, CEDB_SEEK_CURRENT, 1, nullptr)) {
            WORD count = 0;
            listed += (listed.empty() ? "" : " | ") + std::to_string(r) + ":";
            if (CeReadRecordProps(database, CEDB_ALLOWREALLOC, &count, nullptr, &block, &size) != r) return listed + "?";
            for (WORD i = 0; i < count; ++i) {
                const CEPROPVAL& value = reinterpret_cast<const CEPROPVAL*>(block)[i];
                listed += " " + std::to_string(value.propid >> 16) + "=";
                for (const char16_t* unit = value.val.lpwstr; *unit; ++unit) listed += static_cast<char>(*unit);
            }
        }
        LocalFree(block);
        return listed;
    }

    // The file's version and its tables, read apart from the store.
    std::string Layout() const {
        sqlite3* raw = nullptr;
        std::string layout = "?";
        if (sqlite3_open_v2((root_ + "/objectstore.sqlite3").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(raw,
                "SELECT (SELECT user_version FROM pragma_user_version) || ':' || group_concat(name, ',')"
                " FROM (SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name)", -1, &s, nullptr);
            if (sqlite3_step(s) == SQLITE_ROW) layout = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            sqlite3_finalize(s);
        }
        sqlite3_close(raw);
        return layout;
    }
};

// Each is read with every record it holds, in order and under its identifier,
// is of this layout afterwards, and gives no identifier twice; opening it
// again changes nothing.
TEST_F(EarlierStoreTest, IsReadAsItWasAndKeepsItsRecordsAndIdentifiers) {
    static_assert(Name == 65567 && Note == 131103);
    const struct {
        const char* label;
        std::string sql;
        const char16_t* database;
        const char* records;  // as Listed gives them
        const char16_t* seekFrom;
        CEOID found;          // by a seek to the first at or after seekFrom
        CEOID next;           // the identifier the next new record gets
    } cases[] = {
        {"layout 1", FirstLayout, u"People", "2: 1=al | 1: 2=note 1=Bob", u"B", 1, 7},
        {"layout 2 with the first release's empty properties", SecondLayoutOpenedByTheFirst, u"Glossary",
         "1: 1=brb 2=be right back | 2: 1=lol 2=laughing", u"C", 2, 5},
        {"layout 3 with records the first release added", ThirdLayoutAddedToByTheFirst, u"Glossary",
         "4: 1=afk 2=away from keyboard | 1: 1=brb 2=be right back | 2: 1=lol 2=laughing | "
         "5: 1=ttyl 2=talk to you later | 3: 1=zzz 2=gone",
         u"TT", 5, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(root_ + "/objectstore.sqlite3");
        MakeStore(c.sql);
        ReopenStores();
        CEOID oid = 0;
        HANDLE database = CeOpenDatabase(&oid, c.database, Name, 0, nullptr);
        ASSERT_NE(database, INVALID_HANDLE_VALUE) << ObjectStoreProblem();
        EXPECT_EQ(Listed(database), c.records);
        EXPECT_EQ(Layout(), "4:databases,packed_records,record_counts,record_ids,sqlite_sequence");
        CEOIDINFO info;
        ASSERT_TRUE(CeOidGetInfo(oid, &info));
        EXPECT_EQ(info.infDatabase.wNumRecords, static_cast<DWORD>(std::count(c.records, c.records + std::strlen(c.records), '|') + 1))
            << "every record counted";
        const CEPROPVAL from{Name, 0, 0, {c.seekFrom}};
        EXPECT_EQ(CeSeekDatabase(database, CEDB_SEEK_VALUEGREATER, reinterpret_cast<std::uintptr_t>(&from), nullptr),
                  c.found);
        ReopenStores();
        EXPECT_EQ(Listed(database), c.records) << "opened again";
        const CEPROPVAL added{Name, 0, 0, {u"new"}};
        EXPECT_EQ(CeWriteRecordProps(database, 0, 1, &added), c.next) << "a deleted or taken identifier is not given";
        CloseHandle(database);
    }
}

// A store of a layout newer than this release's is neither read nor written:
// the caller learns why, and the file is left as it was.
TEST_F(EarlierStoreTest, ALayoutNewerThanThisReleasesIsRefused) {
    MakeStore(ThirdLayoutAddedToByTheFirst + "PRAGMA user_version = 5;");
    const std::string before = Layout();
    CEOID oid = 0;
    EXPECT_EQ(CeOpenDatabase(&oid, u"Glossary", Name, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_NE(ObjectStoreProblem().find("objectstore.sqlite3 has layout 5, newer than this release's 4"),
              std::string::npos) << ObjectStoreProblem();
    SORTORDERSPEC order{Name, 0};
    EXPECT_EQ(CeCreateDatabase(u"Other", 1, 1, &order), 0u);
    EXPECT_EQ(Layout(), before);
    EXPECT_EQ(Layout().substr(0, 2), "5:");
}

}  // namespace
