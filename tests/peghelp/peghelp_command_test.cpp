// The program itself, started as the keyboard starts it: through a link at
// \windows\peghelp in the device root.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/peghelp/help_fixture.h"
#include "resources/indexed_bitmap.h"

namespace {

// Runs the built program as a separate process, so exit status and both output streams can be
// checked as a caller sees them.
class PeghelpCommandTest : public HelpTest {
protected:
    // Call this once in a test: create_symlink throws when the link already exists. The quotes
    // keep the path one word in the command line even if the device root contains a space.
    std::string Installed() {
        std::string link = Fs("windows/peghelp");
        std::filesystem::create_directories(Fs("windows"));
        std::filesystem::create_symlink(PEGHELP_PATH, link);
        return "'" + link + "'";
    }
};

TEST_F(PeghelpCommandTest, PrintTextOfAnInstalledPage) {
    InstallHelp();
    std::string out, err;
    ASSERT_EQ(RunCommand(Installed() + " --print-text TaporaHelp.htm", "", out, err), 0) << err;
    // The picture is read here as well, so the expected width and height come from the installed
    // file and need no change when the picture does.
    IndexedBitmap start;
    std::string error;
    ASSERT_TRUE(ReadIndexedBitmap(Fs("windows/Tapora/help/start.2bp"), start, error));
    // A leading newline ties a text to the start of a line, and a trailing one to its end. The
    // title goes without the leading one, as nothing has to be printed before it. Links show the
    // reference as written and then the Linux path it resolves to.
    for (std::string line : {
             std::string("title Tapora Help\n"),
             std::string("\nTapora is a keyboard for your stylus."),
             "\npicture start.2bp " + std::to_string(start.width) + "x" + std::to_string(start.height) + "\n",
             "\nlink learn.htm -> " + Fs("windows/Tapora/help/learn.htm") + "\n",
             "\nlink TaporaHelpContents.htm -> " + Fs("windows/TaporaHelpContents.htm") + "\n",
         }) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
    }
    // The title may stand only behind the word title. Alone on a line it would mean that the
    // page's head was printed as body text.
    EXPECT_EQ(out.find("\nTapora Help\n"), std::string::npos) << "the title is not page text";
}

// Status 2 stands for a command line that cannot be used and comes with the usage. Status 1 stands
// for a page that was not found and comes without it.
TEST_F(PeghelpCommandTest, BadCommandLinesAndMissingPages) {
    // The link is made once here and shared by all the runs below.
    std::string program = Installed();
    struct Case {
        const char* label;
        std::string arguments;
        int status;
        std::string message;  // the whole of standard error
    } cases[] = {
        {"no page is refused with the usage", "", 2,
         "peghelp: no page given\nusage: peghelp [--print-text] PAGE\n       peghelp --help | --version\n"},
        {"--print-text without a page is refused with the usage", "--print-text", 2,
         "peghelp: no page given\nusage: peghelp [--print-text] PAGE\n       peghelp --help | --version\n"},
        {"two pages are refused with the usage", "a.htm b.htm", 2,
         "peghelp: one page only\nusage: peghelp [--print-text] PAGE\n       peghelp --help | --version\n"},
        {"an unknown option is refused with the usage", "--text a.htm", 2,
         "peghelp: unknown option \"--text\"\nusage: peghelp [--print-text] PAGE\n       peghelp --help | --version\n"},
        {"a missing page names the folders it was looked for in", "--print-text gone.htm", 1,
         "peghelp: The help page \"gone.htm\" cannot be found. It was looked for in \\windows, "
         "\\windows\\Tapora\\help, \\windows\\help and \\windows\\Tapora help.\n"},
        {"a missing page given by its path is named alone", "--print-text /nowhere/gone.htm", 1,
         "peghelp: The help page \"/nowhere/gone.htm\" cannot be found.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string out, err;

        EXPECT_EQ(RunCommand(program + " " + c.arguments, "", out, err), c.status) << c.arguments;
        EXPECT_EQ(err, c.message) << c.arguments;
        // Complaints go to standard error only, so output sent on to another program stays empty
        // on failure.
        EXPECT_EQ(out, "") << c.arguments;
    }
    // Without a display the starting page is not shown, and a missing one is named.
    std::string out, err;
    // All three variables are removed, as a platform chosen through QT_QPA_PLATFORM could let Qt
    // start without a display. Only part of the message is compared here.
    EXPECT_EQ(RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + program + " gone.htm", "", out, err), 1);
    EXPECT_NE(err.find("\"gone.htm\" cannot be found"), std::string::npos) << err;
}

}  // namespace
