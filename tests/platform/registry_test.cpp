#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/device_fixture.h"
#include "platform/registry.h"
#include "tests/support/store_faults.h"

namespace {

class RegistryTest : public DeviceTest {
protected:
    // The caller owns the key and closes it. A key that already exists is simply opened, so a test
    // can use this to get at a parent too.
    HKEY Create(const char16_t* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, &key), ERROR_SUCCESS);
        return key;
    }
    static void SetDword(HKEY key, const char16_t* name, DWORD value) {
        ASSERT_EQ(RegSetValueExW(key, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
    }
    static void SetText(HKEY key, const char16_t* name, const std::u16string& text) {
        // The size is in bytes and includes the terminator: "hello" is 5 units, so (5 + 1) * 2
        // gives 12.
        ASSERT_EQ(RegSetValueExW(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * 2)),
                  ERROR_SUCCESS);
    }
};

TEST_F(RegistryTest, CreateOrOpenAndOpenOnly) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Norvane", &key), ERROR_FILE_NOT_FOUND);
    DWORD disposition = 0;
    // The parent Norvane did not exist a moment ago, as the failed open showed. Creating the
    // deeper key makes it as well, and it is opened by itself further down.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Norvane\\Tapora", &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\norvane\\TAPORA", &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\NORVANE", &key), ERROR_SUCCESS);
    HKEY child = nullptr;
    EXPECT_EQ(RegOpenKeyExW(key, u"tapora", &child), ERROR_SUCCESS);
    RegCloseKey(child);
    RegCloseKey(key);
}

TEST_F(RegistryTest, QueryFollowsTheCallersByteSize) {
    HKEY key = Create(u"Software\\Test");
    SetText(key, u"Greeting", u"hello");  // 12 bytes with the terminator
    DWORD type = 0, size = 0;
    // A null buffer asks only for the type and the size.
    ASSERT_EQ(RegQueryValueExW(key, u"greeting", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 12u);

    WCHAR small[5];
    // Filling each byte with 0x55 makes every unit 0x5555, so even a partial copy would show.
    std::memset(small, 0x55, sizeof small);
    size = sizeof small;  // 10 bytes: too small
    EXPECT_EQ(RegQueryValueExW(key, u"GREETING", &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u);
    for (WCHAR unit : small) EXPECT_EQ(unit, 0x5555) << "nothing may be copied";

    WCHAR exact[6];
    size = sizeof exact;
    ASSERT_EQ(RegQueryValueExW(key, u"Greeting", &type, reinterpret_cast<BYTE*>(exact), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(exact), u"hello");

    // The size is both input and output, so it is set again before each query.
    size = sizeof exact;
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", &type, reinterpret_cast<BYTE*>(exact), &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, NamesKeepTheirFirstCaseAndDeleteWorksIgnoringCase) {
    HKEY key = Create(u"Software\\Test");
    SetDword(key, u"Side Bar", 1);
    // A second write under another spelling replaces the number but not the stored name: the
    // enumeration gives "Side Bar" with 2, and index 1 is already past the end.
    SetDword(key, u"SIDE BAR", 2);  // the same value
    WCHAR name[64];
    // The name length goes in as the room in the buffer and comes out as the length of the name,
    // in units. It has to be set back to 64 before the next call.
    DWORD nameLength = 64, type = 0, value = 0, size = 4;
    ASSERT_EQ(RegEnumValueW(key, 0, name, &nameLength, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, nameLength), u"Side Bar");
    EXPECT_EQ(value, 2u);
    nameLength = 64;
    EXPECT_EQ(RegEnumValueW(key, 1, name, &nameLength, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegDeleteValueW(key, u"side bar"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"side bar"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeletedKeyTakesItsValuesAndSubkeys) {
    HKEY key = Create(u"Software\\Gone\\Deeper");
    SetDword(key, u"v", 1);
    HKEY software = Create(u"Software");
    ASSERT_EQ(RegDeleteKeyW(software, u"gone"), ERROR_SUCCESS);
    DWORD value = 0, size = 4;
    // The key was opened before its parent was deleted. A handle still held reports that its key
    // was deleted, while opening the same path afresh reports that nothing is found.
    EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_KEY_DELETED);
    HKEY again = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Gone\\Deeper", &again), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    RegCloseKey(software);
}

// Two processes write many values at once; every write must be there afterwards.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int PerProcess = 200;
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            bool ok = true;
            for (int i = 0; i < PerProcess; ++i) {
                HKEY key = nullptr;
                // The remainder by 5 spreads the writes over Sub0 to Sub4, so both processes
                // create and fill the same five keys. The value names carry the process number, as
                // in "p1-17", so no write replaces another.
                std::u16string path = u"Software\\Shared\\Sub" + std::u16string(1, char16_t(u'0' + i % 5));
                ok = ok && RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), &key) == ERROR_SUCCESS;
                std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
                std::u16string wide(name.begin(), name.end());
                DWORD value = static_cast<DWORD>(i);
                ok = ok && RegSetValueExW(key, wide.c_str(), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) ==
                               ERROR_SUCCESS;
                RegCloseKey(key);
            }
            // The child leaves at once, without running the cleanup of the fixture or the test
            // framework, which belongs to the parent. Its exit status is all that it reports.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        // Both children must have ended before the values are read, or a write still on its way
        // would look lost.
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < PerProcess; ++i) {
            HKEY key = nullptr;
            std::u16string path = u"Software\\Shared\\Sub" + std::u16string(1, char16_t(u'0' + i % 5));
            ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), &key), ERROR_SUCCESS);
            std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
            std::u16string wide(name.begin(), name.end());
            // The numbers written run from 0 to 199, so this start value cannot pass for one of
            // them.
            DWORD value = 0xFFFFFFFF, size = 4;
            EXPECT_EQ(RegQueryValueExW(key, wide.c_str(), nullptr, reinterpret_cast<BYTE*>(&value), &size),
                      ERROR_SUCCESS)
                << name;
            EXPECT_EQ(value, static_cast<DWORD>(i));
            RegCloseKey(key);
        }
    }
}

TEST_F(RegistryTest, BadArgumentsAreRefused) {
    HKEY key = Create(u"Software\\Test");
    DWORD value = 1;
    // A REG_DWORD must be exactly 4 bytes, so 2 is refused.
    EXPECT_EQ(RegSetValueExW(key, u"short", REG_DWORD, reinterpret_cast<BYTE*>(&value), 2), ERROR_INVALID_PARAMETER);
    std::u16string longName(300, u'n');
    EXPECT_EQ(RegSetValueExW(key, longName.c_str(), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
              ERROR_INVALID_PARAMETER);
    // A buffer without a size gives the call no way to know how much fits.
    EXPECT_EQ(RegQueryValueExW(key, u"x", nullptr, reinterpret_cast<BYTE*>(&value), nullptr), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

// The values "A" and "B" of Software\Test and "C" of Software\New\Key, as
// numbers (0 when missing).
struct Values {
    DWORD a, b, c;
    bool operator==(const Values&) const = default;
};
// The test framework finds this function by its name and uses it to print both sides of a failed
// comparison.
void PrintTo(const Values& v, std::ostream* os) { *os << "{" << v.a << ", " << v.b << ", " << v.c << "}"; }

// A key or value that is not there reads as 0, so the tests never write 0 and can take it to mean
// absent.
DWORD ValueOf(const char16_t* path, const char16_t* name) {
    HKEY key = nullptr;
    DWORD value = 0, size = 4;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, &key) != ERROR_SUCCESS) return 0;
    if (RegQueryValueExW(key, name, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) value = 0;
    RegCloseKey(key);
    return value;
}

Values StoredValues() { return {ValueOf(u"Software\\Test", u"A"), ValueOf(u"Software\\Test", u"B"), ValueOf(u"Software\\New\\Key", u"C")}; }

// As the settings' setters do: create or open the key, write, close.
bool SetValue(const char16_t* path, const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, &key) != ERROR_SUCCESS) return false;
    const bool written = RegSetValueExW(key, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

// Under a failing statement step, at each step in turn, a write is wholly done
// or wholly undone, as it reported, and the registry stays sound.
TEST_F(RegistryTest, WritesUnderFailuresAreWhollyDoneOrUndoneAsReported) {
    // A and B are set before every change and C is not, hence the 0 in the last place.
    const Values old = {1, 2, 0};
    const struct {
        const char* label;
        bool (*change)();
        Values after;
    } changes[] = {
        {"set a value", [] { return SetValue(u"Software\\Test", u"A", 10); }, {10, 2, 0}},
        {"set a value in a new key", [] { return SetValue(u"Software\\New\\Key", u"C", 30); }, {1, 2, 30}},
        {"one group of three", [] {
             // The results of the three writes are dropped and only the commit reports. If one of
             // them fails, the commit must not claim success, because the check then expects all
             // three new numbers.
             if (RegBeginWrites() != ERROR_SUCCESS) return false;
             SetValue(u"Software\\Test", u"A", 10);
             SetValue(u"Software\\Test", u"B", 20);
             SetValue(u"Software\\New\\Key", u"C", 30);
             return RegCommitWrites() == ERROR_SUCCESS;
         }, {10, 20, 30}},
    };
    for (const auto& c : changes) {
        ASSERT_TRUE(ForEachStepFault(
            [] {
                // Puts the old state back before a change is tried. Deleting Software also removes
                // Software\New\Key, so C reads 0 again. On the first run there is nothing to
                // delete, and that error is accepted.
                return RegDeleteKeyW(HKEY_CURRENT_USER, u"Software") != ERROR_ACCESS_DENIED &&
                       SetValue(u"Software\\Test", u"A", 1) && SetValue(u"Software\\Test", u"B", 2);
            },
            c.change,
            [&](const StoreFaultRun& run) {
                SCOPED_TRACE(std::string(c.label) + ", " + Describe(run));
                EXPECT_EQ(IntegrityOf("registry.sqlite3"), "ok");
                // Success must go with all the new values and failure with all the old ones; a
                // mixture matches neither.
                EXPECT_EQ(StoredValues(), run.succeeded ? c.after : old);
                // A transaction left open after a failure would keep its lock and get in the way
                // of later writes.
                EXPECT_FALSE(TransactionLeftOpen("registry.sqlite3"));
            }))
            << c.label;
    }
}

// A registry of a layout newer than this release's is neither read nor
// written, and says why; one of the layout before the versions is read and
// brought to this one.
TEST_F(RegistryTest, ALayoutNewerThanThisReleasesIsRefused) {
    HKEY key = Create(u"Software\\Test");
    SetDword(key, u"A", 1);
    RegCloseKey(key);
    EXPECT_EQ(LayoutOf("registry.sqlite3"), 1);
    StampLayout("registry.sqlite3", 0);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(LayoutOf("registry.sqlite3"), 1);

    StampLayout("registry.sqlite3", 2);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test", &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Other", &key), ERROR_ACCESS_DENIED);
    EXPECT_NE(RegistryProblem().find("registry.sqlite3 has layout 2, newer than this release's 1"), std::string::npos)
        << RegistryProblem();
    EXPECT_EQ(LayoutOf("registry.sqlite3"), 2);
}

}  // namespace
