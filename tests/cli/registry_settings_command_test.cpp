#include <gtest/gtest.h>

#include <string>

#include "tests/support/device_fixture.h"

namespace {

class CommandTest : public DeviceTest {
protected:
    // Output goes to the caller's strings, so a test can keep the results of separate runs apart.
    // The arguments reach the shell unchanged: keys need single quotes to keep their backslashes.
    int Tapora(const std::string& arguments, std::string& out, std::string& err) {
        return RunCommand("'" + TaporaCommand() + "' " + arguments, "", out, err);
    }
};

TEST_F(CommandTest, SettingsOnAnEmptyDevicePrintsEveryDefault) {
    std::string out, err;
    ASSERT_EQ(Tapora("settings", out, err), 0) << err;
    std::string expected =
        "Produce key at down or up=1\nSpace after expansion=1\nSide bar position=2\nNumbers layout=2\n"
        "Shifting=1\nAdvisory lines=0\nArrows=1\nSymbols=0\nAccents=0\nShort slide distance=15\n"
        "Long slide distance=40\nPanel size=100\nWord completion=0\nLearn my words=1\n";
    for (const char* direction : {"North", "South", "East", "West", "NorthEast", "NorthWest", "SouthEast",
                                  "SouthWest"}) {
        expected += std::string(direction) + "Short=6\n";
    }
    for (const char* direction : {"North", "South", "East", "West", "NorthEast", "NorthWest", "SouthEast",
                                  "SouthWest"}) {
        expected += std::string(direction) + "Long=6\n";
    }
    EXPECT_EQ(out, expected);
    ASSERT_EQ(Tapora("registry query 'Software\\Norvane\\Tapora\\Options'", out, err), 0) << "the key exists now";
}

TEST_F(CommandTest, ValuesSetByHandAreReadThroughTheChecks) {
    std::string out, err;
    // This key is given with the HKCU prefix, the next one without it and in lower case; both name
    // the same key. The number may be decimal or hexadecimal.
    ASSERT_EQ(Tapora("registry set 'HKCU\\Software\\Norvane\\Tapora\\Options' 'Short slide distance' --dword 5",
                     out, err), 0) << err;
    ASSERT_EQ(Tapora("registry set 'software\\norvane\\tapora\\options' 'Long slide distance' --dword 0x0C", out,
                     err), 0) << err;
    ASSERT_EQ(Tapora("settings", out, err), 0);
    // Values that are too small are raised when read, not refused when set: 5 is read as 10, and
    // 0x0C, which is 12, as 20.
    EXPECT_NE(out.find("Short slide distance=10\nLong slide distance=20\n"), std::string::npos) << out;

    ASSERT_EQ(Tapora("registry set 'Software\\Test' Name --sz 'h\xC3\xA9llo world'", out, err), 0);
    ASSERT_EQ(Tapora("registry query 'Software\\Test'", out, err), 0);
    EXPECT_EQ(out, "Name REG_SZ h\xC3\xA9llo world\n");
    // Key and value names match without regard to case.
    ASSERT_EQ(Tapora("registry query 'SOFTWARE\\TEST' NAME", out, err), 0);
    EXPECT_EQ(out, "Name REG_SZ h\xC3\xA9llo world\n") << "the stored case is shown";
    ASSERT_EQ(Tapora("registry delete 'Software\\Test' name", out, err), 0);
    // The value is gone but its key remains, so a second delete and a query exit with 1.
    EXPECT_EQ(Tapora("registry delete 'Software\\Test' name", out, err), 1);
    EXPECT_EQ(Tapora("registry query 'Software\\Test' name", out, err), 1);
}

TEST_F(CommandTest, BadInputIsOneLineOnStderrAndWritesNothing) {
    // The number cases border on what a 32-bit value can hold: -1 lies just below the range, and
    // 4294967296 is 2 to the power of 32, one above the largest value.
    const struct {
        const char* label;
        const char* arguments;
    } cases[] = {
        {"an unknown subcommand", "frobnicate"},
        {"registry without an action", "registry"},
        {"an unknown registry action", "registry move a b"},
        {"--dword without a number", "registry set 'Software\\Bad' N --dword"},
        {"a number with trailing letters", "registry set 'Software\\Bad' N --dword 12x"},
        {"a negative number", "registry set 'Software\\Bad' N --dword -1"},
        {"a number above 32 bits", "registry set 'Software\\Bad' N --dword 4294967296"},
        {"an unknown value type", "registry set 'Software\\Bad' N --qword 1"},
        {"a query of a key that does not exist", "registry query 'Software\\Missing'"},
        {"a delete in a key that does not exist", "registry delete 'Software\\Missing' N"},
        {"settings with an extra argument", "settings extra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const char* arguments = c.arguments;
        std::string out, err;

        EXPECT_EQ(Tapora(arguments, out, err), 2) << arguments;
        EXPECT_TRUE(out.empty()) << arguments;
        // An ASSERT, because without a message the line count below would tell nothing.
        ASSERT_FALSE(err.empty()) << arguments;
        EXPECT_EQ(MessageLineCount(err), 1) << arguments << ": " << err;
    }
    std::string out, err;
    // Five of the cases try to set a value in this key. Status 2 here means the key does not
    // exist, so the arguments were checked before the key was created.
    EXPECT_EQ(Tapora("registry query 'Software\\Bad'", out, err), 2) << "no key was made by the bad sets";
}

}  // namespace
