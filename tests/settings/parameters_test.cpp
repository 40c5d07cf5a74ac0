#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "tests/support/device_fixture.h"
#include "tests/support/store_faults.h"
#include "settings/parameters.h"
#include "platform/registry.h"

namespace {

class SettingsTest : public DeviceTest {
protected:
    static void Store(const char16_t* keyPath, const char16_t* name, DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, &key), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The stored DWORD, or -1 when missing.
    static long long Stored(const char16_t* keyPath, const char16_t* name) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, &key) != ERROR_SUCCESS) return -1;
        DWORD value = 0, size = 4;
        LONG result = RegQueryValueExW(key, name, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return result == ERROR_SUCCESS ? static_cast<long long>(value) : -1;
    }
    static bool KeyExists(const char16_t* keyPath) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
};

TEST_F(SettingsTest, EmptyRegistryGivesEveryDefaultAndMakesTheOptionsKey) {
    EXPECT_TRUE(ReadAllOptions()) << "nothing stored is no failure";
    const Settings& s = CurrentSettings();
    DWORD fields[] = {s.produceKeyAt,  s.spaceAfterExpansion, s.sideBarPosition,    s.numbersLayout,
                      s.shifting,      s.advisoryLines,       s.arrows,             s.symbols,
                      s.accents,       s.shortSlideDistance,  s.longSlideDistance,  s.panelSize,
                      s.wordCompletion, s.learnWords};
    DWORD defaults[] = {1, 1, 2, 2, 1, 0, 1, 0, 0, 15, 40, 100, 0, 1};
    static_assert(std::size(defaults) == OptionCount);
    for (int i = 0; i < OptionCount; ++i) EXPECT_EQ(fields[i], defaults[i]) << i;
    for (int code = 0; code < SlideCodeCount; ++code) EXPECT_EQ(GetSlideAction(code), 6u);
    EXPECT_TRUE(KeyExists(u"Software\\Norvane\\Tapora\\Options"));
}

// Stored values and the fields they read as.
TEST_F(SettingsTest, ReadingChecksInTableOrder) {
    struct Case {
        const char* label;
        std::initializer_list<std::pair<const char16_t*, DWORD>> stored;
        const char16_t* name;  // the field looked at
        DWORD expected;
    } cases[] = {
        {"a short distance below 10 reads as 10", {{u"Short slide distance", 5}, {u"Long slide distance", 12}},
         u"Short slide distance", 10},
        {"the long distance reads at least 10 above the checked short one",
         {{u"Short slide distance", 5}, {u"Long slide distance", 12}}, u"Long slide distance", 20},
        {"a missing long distance keeps its default when that is far enough", {{u"Short slide distance", 30}},
         u"Long slide distance", 40},
        {"a long distance closer than 10 moves to 10 above",
         {{u"Short slide distance", 30}, {u"Long slide distance", 35}}, u"Long slide distance", 40},
        {"a long distance far enough above stays", {{u"Short slide distance", 30}, {u"Long slide distance", 55}},
         u"Long slide distance", 55},
        {"near the top the gap stops at the largest value", {{u"Short slide distance", 0xFFFFFFFF}},
         u"Long slide distance", 0xFFFFFFFF},
        {"side bar 0 reads as the default", {{u"Side bar position", 0}}, u"Side bar position", 2},
        {"side bar 3 reads as the default", {{u"Side bar position", 3}}, u"Side bar position", 2},
        {"side bar 1 stays", {{u"Side bar position", 1}}, u"Side bar position", 1},
        {"an unknown key timing reads as the default", {{u"Produce key at down or up", 7}},
         u"Produce key at down or up", 1},
        {"numbers layout 0 reads as the default", {{u"Numbers layout", 0}}, u"Numbers layout", 2},
        {"arrows above 1 read as 1", {{u"Arrows", 2}}, u"Arrows", 1},
        {"arrows 0 stays", {{u"Arrows", 0}}, u"Arrows", 0},
        {"advisory lines above 2 read as 0", {{u"Advisory lines", 3}}, u"Advisory lines", 0},
        {"two advisory lines stay", {{u"Advisory lines", 2}}, u"Advisory lines", 2},
        {"symbols above 2 read as 0", {{u"Symbols", 9}}, u"Symbols", 0},
        {"accents 1 stays", {{u"Accents", 1}}, u"Accents", 1},
        {"a slide action past the custom text reads as the capital", {{u"NorthShort", 10}}, u"NorthShort", 6},
        {"the custom text action stays", {{u"SouthWestLong", 9}}, u"SouthWestLong", 9},
        {"action 0 stays", {{u"EastShort", 0}}, u"EastShort", 0},
        {"a panel size that fits the width stays", {{u"Panel size", 0}}, u"Panel size", 0},
        {"the smallest panel size stays", {{u"Panel size", 100}}, u"Panel size", 100},
        {"a panel size on a step stays", {{u"Panel size", 125}}, u"Panel size", 125},
        {"the largest panel size stays", {{u"Panel size", 400}}, u"Panel size", 400},
        {"a panel size between steps reads as the default", {{u"Panel size", 130}}, u"Panel size", 100},
        {"a panel size below the smallest reads as the default", {{u"Panel size", 75}}, u"Panel size", 100},
        {"a panel size past the largest reads as the default", {{u"Panel size", 425}}, u"Panel size", 100},
        {"a huge panel size reads as the default", {{u"Panel size", 0xFFFFFFFF}}, u"Panel size", 100},
        {"word completion on stays", {{u"Word completion", 1}}, u"Word completion", 1},
        {"an unknown word completion reads as off", {{u"Word completion", 2}}, u"Word completion", 0},
        {"learning off stays", {{u"Learn my words", 0}}, u"Learn my words", 0},
        {"an unknown learning reads as on", {{u"Learn my words", 7}}, u"Learn my words", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);

        RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Norvane");
        for (auto [name, value] : c.stored) Store(OptionsKeyPath, name, value);
        ReadAllOptions();
        const Settings& s = CurrentSettings();
        DWORD actual = 0xDEADBEEF;
        for (const OptionRow& row : OptionRows) {
            if (std::u16string(row.valueName) == c.name) actual = s.*row.field;
        }
        for (int code = 0; code < SlideCodeCount; ++code) {
            if (std::u16string(SlideDirections[code].valueName) == c.name) actual = GetSlideAction(code);
        }
        std::u16string n(c.name);
        EXPECT_EQ(actual, c.expected) << std::string(n.begin(), n.end());
    }
}

TEST_F(SettingsTest, StoredValueOutOfRangeIsNotRewritten) {
    Store(OptionsKeyPath, u"Arrows", 2);
    ReadAllOptions();
    EXPECT_EQ(GetArrows(), 1u);
    EXPECT_EQ(Stored(OptionsKeyPath, u"Arrows"), 2);
}

TEST_F(SettingsTest, MinusOneChangesNeitherMemoryNorRegistry) {
    ReadAllOptions();
    SetAdvisoryLines(2);
    EXPECT_EQ(GetAdvisoryLines(), 2u);
    EXPECT_EQ(Stored(OptionsKeyPath, u"Advisory lines"), 2);
    SetAdvisoryLines(-1);
    SetArrows(-1);
    EXPECT_EQ(GetAdvisoryLines(), 2u);
    EXPECT_EQ(Stored(OptionsKeyPath, u"Advisory lines"), 2);
    EXPECT_EQ(Stored(OptionsKeyPath, u"Arrows"), -1);
    SetShortSlideDistance(3);  // no check on writing
    EXPECT_EQ(Stored(OptionsKeyPath, u"Short slide distance"), 3);
}

TEST_F(SettingsTest, SetAllAndWriteAll) {
    ReadAllOptions();
    DWORD actions[SlideCodeCount];
    for (int code = 0; code < SlideCodeCount; ++code) actions[code] = static_cast<DWORD>(code % 10);
    SetAllSlideActions(actions);
    for (int code = 0; code < SlideCodeCount; ++code) {
        EXPECT_EQ(GetSlideAction(code), static_cast<DWORD>(code % 10));
        EXPECT_EQ(Stored(OptionsKeyPath, SlideDirections[code].valueName), code % 10);
    }
    SetAllSlideActions(nullptr);
    EXPECT_EQ(GetSlideAction(3), 3u);

    LONG options[OptionCount] = {2, 2, 1, 1, 2, 1, 0, 2, 1, 20, -1, 250, -1, -1};
    DWORD capitals[SlideCodeCount];
    for (DWORD& a : capitals) a = 6;
    WriteAllOptions(options, capitals);
    ReadAllOptions();
    EXPECT_EQ(GetProduceKeyAt(), 2u);
    EXPECT_EQ(GetSideBarPosition(), 1u);
    EXPECT_EQ(GetShortSlideDistance(), 20u);
    EXPECT_EQ(GetLongSlideDistance(), 40u);  // never written: the default still stands
    EXPECT_EQ(Stored(OptionsKeyPath, u"Long slide distance"), -1);
    EXPECT_EQ(GetPanelSize(), 250u);
    EXPECT_EQ(GetSlideAction(3), 6u);
}

TEST_F(SettingsTest, GeneralValues) {
    EXPECT_EQ(ReadGlossaryModified(), 1u);  // no general key at all
    WriteGlossaryModified(0);
    EXPECT_EQ(ReadGlossaryModified(), 0u);

    EXPECT_EQ(ReadInstallationDirectory(), nullptr);
    WriteInstallationDirectory(u"\\Program Files\\Tapora");
    WCHAR* directory = ReadInstallationDirectory();
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(std::u16string(directory), u"\\Program Files\\Tapora");
    delete[] directory;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, GeneralKeyPath, &key), ERROR_SUCCESS);
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"Installation directory", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, (21u + 1u) * 2u) << "stored with its terminator";
    RegCloseKey(key);

    WriteGlossaryFileName(u"\\My Documents\\a.glo");
    WCHAR* name = ReadGlossaryFileName();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), u"\\My Documents\\a.glo");
    delete[] name;
    WriteGlossaryFileName(nullptr);  // nothing happens
    name = ReadGlossaryFileName();
    EXPECT_EQ(std::u16string(name), u"\\My Documents\\a.glo");
    delete[] name;
}

// Whichever step of opening and reading the registry fails, and however (the
// disk full, a failing device, no memory), the options are read as stored or
// the reading reports that it failed, keeping the defaults: never the
// defaults as if stored. A registry that cannot be written is still read.
TEST_F(SettingsTest, AReadingThatFailsSaysSo) {
    Store(OptionsKeyPath, u"Short slide distance", 33);
    Store(OptionsKeyPath, u"SouthWestLong", 2);
    ASSERT_TRUE(ForEachStepFault(
        [] {
            ReopenStores();
            return true;
        },
        [] { return ReadAllOptions(); },
        [](const StoreFaultRun& run) {
            SCOPED_TRACE(Describe(run));
            EXPECT_EQ(GetShortSlideDistance(), run.succeeded ? 33u : 15u);
            EXPECT_EQ(GetSlideAction(15), run.succeeded ? 2u : 6u);
            if (!run.succeeded) EXPECT_FALSE(RegistryProblem().empty());
            // The first step opens the file for writing: the full disk leaves it to be read.
            if (run.code == SQLITE_FULL && run.step == 1) EXPECT_TRUE(run.succeeded);
        }));
}

}  // namespace
