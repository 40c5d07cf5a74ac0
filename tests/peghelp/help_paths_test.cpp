/*
 * Checks how a help reference becomes a Linux path, from the plain folder search to shortcuts that
 * lead on to other files, and how visited places are remembered. FindHelpFile is tried first by
 * itself, then ReadShortcutTarget, then LocateHelpFile, which needs both kinds of answer. The file
 * tests build their pages under a device root, so folder order and letter case are under the
 * test's control. The history test needs no files and works on made-up locations.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/peghelp/help_fixture.h"
#include "device/peghelp/help_history.h"
#include "device/peghelp/help_paths.h"
#include "platform/text.h"

namespace {

class HelpPathsTest : public HelpTest {};

TEST_F(HelpPathsTest, BareNamesAreFoundInFolderOrderIgnoringCase) {
    // The device has one folder whatever its spelling; names are asked for in other cases.
    WriteDeviceFile("Windows/Both.htm", "main");
    // The same page name stands in two searched folders with different bytes and spelling, so the
    // path returned shows which folder was tried first.
    WriteDeviceFile("Windows/TAPORA/Help/both.htm", "help");
    // Writing a file below Folder.htm makes Folder.htm itself a directory. The search must go on
    // to \windows\help, where the name belongs to a real page.
    WriteDeviceFile("Windows/TAPORA/Help/Folder.htm/inside", "a folder, not a page");
    WriteDeviceFile("Windows/help/Folder.htm", "index");
    WriteDeviceFile("Windows/Tapora help/Old.htm", "old");
    WriteDeviceFile("Windows/TAPORA/Help/Old.htm", "current");
    // This folder lies next to fs/, outside every searched device folder. A page in it can
    // therefore be found only through the base argument.
    std::string base = root_ + "/beside";
    std::filesystem::create_directories(base + "/sub");
    WriteDeviceFile("../beside/Beside.htm", "beside");
    WriteDeviceFile("../beside/sub/deeper.htm", "deeper");
    struct Case {
        const char* label;
        const char16_t* reference;
        const char* expected;  // below the device root; null: not found
    } cases[] = {
        {"the first folder wins, whatever the case asked", u"BOTH.HTM", "/fs/Windows/Both.htm"},
        {"a folder of the page's name is passed over", u"folder.htm", "/fs/Windows/help/Folder.htm"},
        {"the help folder comes before the old one", u"old.htm", "/fs/Windows/TAPORA/Help/Old.htm"},
        {"a name in no folder is found beside the page that named it", u"Beside.htm", "/beside/Beside.htm"},
        {"a relative path is found below that page's folder", u"sub\\deeper.htm", "/beside/sub/deeper.htm"},
        {"a device path is taken as it is, in any case", u"\\windows\\tapora help\\OLD.htm",
         "/fs/Windows/Tapora help/Old.htm"},
        {"a device path to a folder is no page", u"\\windows\\Tapora\\help\\Folder.htm", nullptr},
        {"a page in no folder is not found", u"nowhere.htm", nullptr},
        {"an empty name is not found", u"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The start value shows that a failed search leaves the output alone, which a cleared
        // string would not.
        std::string found = "untouched";
        bool ok = FindHelpFile(c.reference, base, found);
        SCOPED_TRACE(std::string(c.expected ? c.expected : "not found"));
        EXPECT_EQ(ok, c.expected != nullptr);
        EXPECT_EQ(found, c.expected ? root_ + c.expected : "untouched");
    }
    // An absolute Linux path needs no base, while a bare name with an empty base has only the
    // device folders to be found in. The last reference has 10 characters: the 8 of Both.htm, a
    // null and an x. Cut at the null it would match an existing page, so the whole length has to
    // count.
    std::string found;
    ASSERT_TRUE(FindHelpFile(Utf8ToUtf16(root_ + "/beside/Beside.htm"), "", found));
    EXPECT_EQ(found, root_ + "/beside/Beside.htm");
    EXPECT_FALSE(FindHelpFile(u"Beside.htm", "", found));
    EXPECT_FALSE(FindHelpFile(std::u16string(u"Both.htm\0x", 10), base, found));
}

// A shortcut is a number, a hash and a target, with or without quotes. The number need not match
// the target's length: 25 stands before \windows\Tapora help\a.htm, which has 26 characters, and
// the target still comes back whole.
TEST_F(HelpPathsTest, ShortcutsGiveTheirTargetOrSayWhyNot) {
    struct Case {
        const char* label;
        const char* bytes;
        const char16_t* target;  // null: refused
    } cases[] = {
        {"a quoted target", "23#\"\\windows\\TaporaHelp.htm\"", u"\\windows\\TaporaHelp.htm"},
        {"what follows the closing quote is dropped", "25#\"\\windows\\Tapora help\\a.htm\" extra\r\n",
         u"\\windows\\Tapora help\\a.htm"},
        {"a target without quotes ends at a space", "14#\\windows\\a.htm arguments", u"\\windows\\a.htm"},
        {"the line end is no part of the target", "9#learn.htm\r\n", u"learn.htm"},
        {"the target is read in the ANSI code page", "7#\"caf\xe9.htm\"", u"caf\u00e9.htm"},
        {"an empty file is refused", "", nullptr},
        {"no number before the hash is refused", "#\"a.htm\"", nullptr},
        {"no hash is refused", "12 \"a.htm\"", nullptr},
        {"a quote never closed is refused", "5#\"a.htm", nullptr},
        {"no target is refused", "3#", nullptr},
        {"an empty quoted target is refused", "3#\"\"", nullptr},
        {"a space before the target is refused", "3# a.htm", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);

        SCOPED_TRACE(c.bytes);
        // Each case overwrites the same shortcut, so a reader that kept earlier contents would
        // fail here.
        WriteDeviceFile("s.lnk", c.bytes);
        std::u16string target = u"untouched";
        std::string error;
        // Success and an error text exclude each other: the error is filled exactly when the
        // target is refused, and the target then keeps its old value.
        EXPECT_EQ(ReadShortcutTarget(Fs("s.lnk"), target, error), c.target != nullptr);
        EXPECT_EQ(target, c.target ? c.target : u"untouched");
        EXPECT_EQ(error.empty(), c.target != nullptr);
    }
    std::u16string target;
    std::string error;
    // A file that cannot be opened must give a reason too, just as a malformed one does.
    EXPECT_FALSE(ReadShortcutTarget(Fs("absent.lnk"), target, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(HelpPathsTest, LocatingFollowsShortcutsAndNamesWhatIsMissing) {
    InstallHelp();
    // The base is empty, so the shortcut is found by the folder search, in \windows\help. The
    // result is the page it leads to, not the shortcut.
    HelpLocation help = LocateHelpFile(u"tapora.LNK", "");
    ASSERT_TRUE(help.found) << help.problem;
    EXPECT_EQ(help.linuxPath, Fs("windows/TaporaHelp.htm"));

    // A target relative to the shortcut's own folder, through a second shortcut.
    WriteDeviceFile("windows/help/Two.lnk", "10#Tapora.lnk");
    // Two.lnk leads to Tapora.lnk, which leads to the page. The location returned is the end of
    // the chain.
    EXPECT_EQ(LocateHelpFile(u"two.lnk", "").linuxPath, Fs("windows/TaporaHelp.htm"));

    // The problem has to name both the target that is missing and the shortcut that asked for it,
    // since the reader knows only the latter.
    WriteDeviceFile("windows/help/Broken.lnk", "10#\"gone.htm\"");
    HelpLocation broken = LocateHelpFile(u"Broken.lnk", "");
    EXPECT_FALSE(broken.found);
    EXPECT_NE(broken.problem.find("\"gone.htm\""), std::string::npos) << broken.problem;
    EXPECT_NE(broken.problem.find("\"Broken.lnk\""), std::string::npos) << broken.problem;

    // The text has no digits and no hash, so the shortcut reader's own reason must reach the
    // problem text.
    WriteDeviceFile("windows/help/Bad.lnk", "no count");
    EXPECT_NE(LocateHelpFile(u"Bad.lnk", "").problem.find("does not start with a count"), std::string::npos);

    // The two shortcuts point at each other. The limit of 8 is what ends the walk, and the problem
    // tells that apart from a missing page.
    WriteDeviceFile("windows/help/a.lnk", "5#b.lnk");
    WriteDeviceFile("windows/help/b.lnk", "5#a.lnk");
    HelpLocation loop = LocateHelpFile(u"a.lnk", "");
    EXPECT_FALSE(loop.found);
    EXPECT_NE(loop.problem.find("more than 8 shortcuts"), std::string::npos) << loop.problem;

    // A target may not climb out of the shortcut's folder, whether it is a device path or relative.
    WriteDeviceFile("secret.htm", "outside the help");
    // Each target would reach the existing secret.htm at the top of fs/ if its \"..\" were
    // followed. A refusal therefore comes from the climb itself and not from a file that is
    // absent.
    for (const char* target : {"..\\..\\secret.htm", "../../secret.htm", "\\windows\\..\\secret.htm"}) {
        SCOPED_TRACE(target);
        WriteDeviceFile("windows/help/Up.lnk", std::string("9#") + target);
        const HelpLocation up = LocateHelpFile(u"Up.lnk", "");
        EXPECT_FALSE(up.found) << up.linuxPath;
        EXPECT_EQ(up.problem, "The shortcut \"Up.lnk\" cannot be followed: its target climbs out of its folder (\"..\").");
    }

    // The message lists the folders in the order they are searched, so a change to that order has
    // to change this text as well.
    HelpLocation missing = LocateHelpFile(u"Nowhere.htm", "");
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.problem,
              "The help page \"Nowhere.htm\" cannot be found. It was looked for in \\windows, "
              "\\windows\\Tapora\\help, \\windows\\help and \\windows\\Tapora help.");
}

// A place is a path together with a fragment, so /a and /a at step2 are two places. The four
// visits leave three: /a, /a at step2 and /b.
TEST(HelpHistory, BackAndForwardWalkThePlacesAndANewVisitDropsForward) {
    auto place = [](const char* path, const char16_t* fragment = u"") {
        return HelpPlace{HelpLocation{true, path, ""}, fragment};
    };
    HelpHistory history;
    EXPECT_FALSE(CanGoBack(history));
    EXPECT_FALSE(CanGoForward(history));
    EXPECT_EQ(GoBack(history), nullptr);
    VisitHelpPlace(history, place("/a"));
    VisitHelpPlace(history, place("/a"));  // the place shown: nothing added
    VisitHelpPlace(history, place("/a", u"step2"));
    VisitHelpPlace(history, place("/b"));
    ASSERT_EQ(history.places.size(), 3u);
    // From /b the walk goes to step2, then to /a, then gives null. The failed step does not move
    // the position, or the following GoForward would not land on step2.
    EXPECT_EQ(GoBack(history)->fragment, u"step2");
    EXPECT_EQ(GoBack(history)->location.linuxPath, "/a");
    EXPECT_EQ(GoBack(history), nullptr);
    EXPECT_EQ(GoForward(history)->fragment, u"step2");
    // The visit is made from step2, so /b is dropped and /c takes its slot. The count stays at
    // three, and going back from /c reaches step2 again.
    VisitHelpPlace(history, place("/c"));
    EXPECT_FALSE(CanGoForward(history));
    ASSERT_EQ(history.places.size(), 3u);
    EXPECT_EQ(history.places[2].location.linuxPath, "/c");
    EXPECT_EQ(GoBack(history)->fragment, u"step2");
}

}  // namespace
