// tapora words, run as the real command, with a small n-gram model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "keyboard/panel_tables.h"
#include "settings/parameters.h"
#include "tests/support/device_fixture.h"

namespace {

const char* const SmallModel = R"(\data\
ngram 1=9
ngram 2=3

\1-grams:
-1.0 </s> 0.0
-99 <s> -0.3
-1.1 the -0.4
-1.6 then -0.2
-1.7 cat -0.3
-1.9 car -0.2
-2.3 care -0.2
-2.6 hat -0.2
-2.9 heat -0.2

\2-grams:
-0.2 <s> the -0.1
-0.3 the cat -0.1
-0.5 the car -0.1

\end\
)";

class WordsCommandTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        const std::string model = root_ + "/small.arpa";
        std::ofstream(model) << SmallModel;
        setenv("TAPORA_WORD_MODEL", model.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TAPORA_WORD_MODEL");
        DeviceTest::TearDown();
    }
    int Words(const std::string& arguments, const std::string& input = "") {
        return RunCommand(TaporaCommand() + " words " + arguments, input, out_, err_);
    }
    // Where a key lies with the default settings (side bar at the right):
    // a letter's cell, or the first space cell.
    static std::string KeyPoint(char key) {
        for (int cell = 0; cell < 30; ++cell) {
            if (LetterArrangement[cell] == key) {
                const int columnStarts[] = {55, 95, 135, 175, 215, 255};
                return std::to_string(columnStarts[cell % 6] + 15) + " " + std::to_string((cell / 6) * 32 + 16);
            }
        }
        return "?";
    }
    std::string out_;
    std::string err_;
};

TEST_F(WordsCommandTest, SuggestLearnsAndListForgetAndClearShowIt) {
    ASSERT_EQ(Words("suggest --learn", "the heat. The heat "), 0) << err_;
    ASSERT_EQ(Words("list"), 0) << err_;
    EXPECT_EQ(out_, "heat\t2\nthe\t2\n");
    ASSERT_EQ(Words("suggest", "he"), 0) << err_;
    EXPECT_EQ(out_, "\t\nheat\that\n") << "learnt words rank ahead of the model's";
    ASSERT_EQ(Words("forget HEAT"), 0) << err_;
    ASSERT_EQ(Words("list"), 0);
    EXPECT_EQ(out_, "the\t2\n");
    EXPECT_EQ(Words("forget heat"), 1);
    EXPECT_EQ(err_, "tapora words forget: \"heat\" was never learnt\n");
    ASSERT_EQ(Words("clear"), 0) << err_;
    ASSERT_EQ(Words("list"), 0);
    EXPECT_EQ(out_, "");
    ASSERT_EQ(Words("suggest", "the "), 0) << err_;
    ASSERT_EQ(Words("list"), 0);
    EXPECT_EQ(out_, "") << "suggest learns only when asked";
}

TEST_F(WordsCommandTest, BadCommandLinesAndInputAreRefused) {
    for (const char* arguments : {"", "learn", "forget", "list x", "suggest --teach", "clear now"}) {
        EXPECT_EQ(Words(arguments), 2) << arguments;
        EXPECT_EQ(MessageLineCount(err_), 1) << arguments << ": " << err_;
    }
    EXPECT_EQ(Words("suggest", "caf\xE9\n"), 2);
    EXPECT_EQ(err_, "tapora words suggest: standard input is no UTF-8 text\n");
}

TEST_F(WordsCommandTest, WithoutThePackageOneLineNamesIt) {
    setenv("TAPORA_WORD_MODEL", (root_ + "/absent.lm.bin").c_str(), 1);
    ASSERT_EQ(Words("suggest --learn", "heat heat h"), 0);
    EXPECT_EQ(err_, "tapora: word completion offers only your own words: install the package pocketsphinx-en-us for "
                    "its en language model\n");
    std::istringstream lines(out_);
    std::string line, last;
    while (std::getline(lines, line)) last = line;
    EXPECT_EQ(last, "heat\t") << "before the last h: the word learnt after heat, guessed again";
    ASSERT_EQ(Words("suggest", "he"), 0);
    EXPECT_EQ(out_, "\t\nheat\t\n");
}

// suggest runs the keyboard's own code: the lines it prints before each
// character are those the keyboard shows after the one before, typed with
// the pen through the real keyboard.
TEST_F(WordsCommandTest, SuggestAgreesWithTheKeyboard) {
    SetWordCompletion(1);
    SetLearnWords(0);
    SetAdvisoryLines(2);
    const std::string sample = "the ca h";
    std::string script;
    for (char c : sample) script += "tap " + (c == ' ' ? std::string("70 80") : KeyPoint(c)) + "\n";
    // The model built first, as a keyboard finds it once its background build is done.
    ASSERT_EQ(Words("suggest", ""), 0) << err_;
    std::string trace;
    ASSERT_EQ(RunCommand(TaporaCommand() + " replay --advisories -", script, trace, err_), 0) << err_;
    // The lines as the last two Advisory events after each tap left them.
    std::vector<std::string> keyboard;
    std::string shown[2];
    std::istringstream events(trace);
    std::string line;
    bool tapped = false;
    auto finish = [&] {
        if (tapped) keyboard.push_back(shown[0] + "\t" + shown[1]);
    };
    while (std::getline(events, line)) {
        if (line.rfind("> tap", 0) == 0) {
            finish();
            tapped = true;
        } else if (line.rfind("Advisory line=", 0) == 0) {
            const size_t open = line.find("text=\"    ");
            ASSERT_NE(open, std::string::npos) << line;
            shown[line[14] - '0'] = line.substr(open + 10, line.size() - open - 11);
        }
    }
    finish();
    ASSERT_EQ(keyboard.size(), sample.size()) << trace;

    ASSERT_EQ(Words("suggest", sample), 0) << err_;
    std::vector<std::string> suggested;
    std::istringstream printed(out_);
    while (std::getline(printed, line)) suggested.push_back(line);
    ASSERT_EQ(suggested.size(), sample.size());
    for (size_t i = 0; i + 1 < sample.size(); ++i) EXPECT_EQ(suggested[i + 1], keyboard[i]) << "after " << i + 1;
    EXPECT_EQ(suggested[4], "cat\tcar") << "the sample shows completions";
}

}  // namespace
