#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/device_fixture.h"
#include "platform/object_store.h"

namespace {

constexpr CEPROPID Name = PropertyId(1, CEVT_LPWSTR);
constexpr CEPROPID Note = PropertyId(2, CEVT_LPWSTR);
constexpr CEPROPID Other = PropertyId(3, CEVT_LPWSTR);

class ObjectStoreTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        SORTORDERSPEC order{Name, CEDB_SORT_CASEINSENSITIVE};
        oid_ = CeCreateDatabase(u"People", 7, 1, &order);
        ASSERT_NE(oid_, 0u);
        CEOID opened = 0;
        db_ = CeOpenDatabase(&opened, u"people", Name, 0, nullptr);
        ASSERT_NE(db_, INVALID_HANDLE_VALUE);
        EXPECT_EQ(opened, oid_);
    }
    void TearDown() override {
        CloseHandle(db_);
        DeviceTest::TearDown();
    }

    CEOID Write(CEOID record, std::vector<std::pair<CEPROPID, const char16_t*>> properties) {
        std::vector<CEPROPVAL> values;
        for (const auto& [id, text] : properties) values.push_back({id, 0, 0, {text}});
        return CeWriteRecordProps(db_, record, static_cast<WORD>(values.size()), values.data());
    }

    // The names in sort order, through a second handle.
    std::vector<std::u16string> Names() {
        CEOID oid = oid_;
        HANDLE other = CeOpenDatabase(&oid, nullptr, Name, 0, nullptr);
        std::vector<std::u16string> names;
        BYTE* block = nullptr;
        DWORD size = 0;
        for (CEOID r = CeSeekDatabase(other, CEDB_SEEK_BEGINNING, 0, nullptr); r; r = CeSeekDatabase(other, CEDB_SEEK_CURRENT, 1, nullptr)) {
            WORD count = 1;
            CeReadRecordProps(other, CEDB_ALLOWREALLOC, &count, &Name, &block, &size);
            names.push_back(reinterpret_cast<CEPROPVAL*>(block)->val.lpwstr);
        }
        LocalFree(block);
        CloseHandle(other);
        return names;
    }

    CEOID oid_ = 0;
    HANDLE db_ = INVALID_HANDLE_VALUE;
};

TEST_F(ObjectStoreTest, DatabasesAreFoundByNameOrIdentifierAndDescribed) {
    SORTORDERSPEC order{Name, CEDB_SORT_CASEINSENSITIVE};
    EXPECT_EQ(CeCreateDatabase(u"PEOPLE", 7, 1, &order), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DUP_NAME);
    CEOID none = 0;
    EXPECT_EQ(CeOpenDatabase(&none, u"Nobody", Name, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    CEOID oid = oid_;
    EXPECT_EQ(CeOpenDatabase(&oid, nullptr, Note, 0, nullptr), INVALID_HANDLE_VALUE) << "not its sort property";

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
    EXPECT_EQ(CeSeekDatabase(db_, CEDB_SEEK_BEGINNING, 0, nullptr), 0u);
}

TEST_F(ObjectStoreTest, ReadsReturnTheChosenPropertiesInOneBlock) {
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

    const CEPROPID chosen[2] = {Other, Name};
    count = 2;
    ASSERT_EQ(CeReadRecordProps(db_, CEDB_ALLOWREALLOC, &count, chosen, &block, &size), r);
    values = reinterpret_cast<CEPROPVAL*>(block);
    EXPECT_EQ(values[0].wFlags, CEDB_PROPNOTFOUND);
    EXPECT_EQ(std::u16string(values[1].val.lpwstr), u"first");
    LocalFree(block);

    BYTE small[8];
    BYTE* fixed = small;
    size = sizeof small;
    count = 0;
    EXPECT_EQ(CeReadRecordProps(db_, 0, &count, nullptr, &fixed, &size), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_GT(size, sizeof small) << "the size needed";
}

TEST_F(ObjectStoreTest, WritingTheSortPropertyMovesTheRecordAndPositionsFollowIt) {
    CEOID bob = Write(0, {{Name, u"Bob"}});
    Write(0, {{Name, u"alice"}});
    Write(0, {{Name, u"Carol"}});
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"alice", u"Bob", u"Carol"}));
    DWORD index = 99;
    ASSERT_EQ(CeSeekDatabase(db_, CEDB_SEEK_CEOID, bob, &index), bob);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(Write(bob, {{Name, u"dave"}, {Note, u"renamed"}}), bob);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"alice", u"Carol", u"dave"}));
    EXPECT_EQ(CeSeekDatabase(db_, CEDB_SEEK_CURRENT, 1, nullptr), 0u) << "the handle stands on dave, the last";
    EXPECT_EQ(CeSeekDatabase(db_, CEDB_SEEK_BEGINNING, 2, &index), bob);
    EXPECT_EQ(index, 2u);
    const char16_t* bad = u"x";
    CEPROPVAL wrongType{PropertyId(4, 0x0013), 0, 0, {bad}};
    EXPECT_EQ(CeWriteRecordProps(db_, 0, 1, &wrongType), 0u) << "only strings are stored";
    EXPECT_EQ(Names().size(), 3u);
}

TEST_F(ObjectStoreTest, WriteGroupsNestAndOnlyTheOutermostCommitStores) {
    ASSERT_TRUE(CeBeginWrites());
    Write(0, {{Name, u"one"}});
    ASSERT_TRUE(CeBeginWrites()) << "a nested group joins";
    Write(0, {{Name, u"two"}});
    ASSERT_TRUE(CeCommitWrites());
    ASSERT_TRUE(CeCommitWrites());
    EXPECT_FALSE(CeCommitWrites()) << "no group is open";
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"one", u"two"}));
}

}  // namespace
