// Word completion in the advisory lines: the keyboard's word tracking with a
// small n-gram model (ARPA text, read by the same library as the package's
// file) built into a fresh device root, and the learnt words beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "keyboard/key_output.h"
#include "keyboard/rendering.h"
#include "keyboard/word_tracking.h"
#include "platform/text.h"
#include "platform/text_field.h"
#include "platform/word_store.h"
#include "settings/parameters.h"
#include "tests/support/glossary_fixture.h"
#include "tests/support/key_event_recorder.h"
#include "words/word_model.h"

namespace {

// Log10 probabilities: "the" is likelier than "then"; after "the", "cat" is
// the likeliest word and "car" the next; after "the cat", "sat"; a sentence
// starts with "the" most often.
const char* const SmallModel = R"(\data\
ngram 1=17
ngram 2=6
ngram 3=2

\1-grams:
-1.0 </s> 0.0
-99 <s> -0.3
-1.1 the -0.4
-1.6 then -0.2
-1.7 cat -0.3
-1.9 car -0.2
-2.3 care -0.2
-2.6 careful -0.2
-2.0 sat -0.2
-2.2 on -0.2
-2.4 mat -0.2
-2.5 dog -0.2
-2.9 tapestry -0.2
-3.0 talk -0.2
-3.2 tall -0.2
-3.5 i -0.2
-3.6 i'm -0.2

\2-grams:
-0.2 <s> the -0.1
-0.7 <s> then -0.1
-0.3 the cat -0.1
-0.5 the car -0.1
-0.9 the dog -0.1
-0.4 cat sat -0.1

\3-grams:
-0.1 the cat sat
-0.3 <s> the cat

\end\
)";

struct AdvisoryBoxes : DrawingSurface {
    bool DrawPicture(const WCHAR*, int, int, int, int, int, int) override { return false; }
    void InvertRect(int, int, int, int) override {}
    void SetLineBoxText(int, const WCHAR*) override {}
};

class WordCompletionTest : public GlossaryTest {
protected:
    void SetUp() override {
        GlossaryTest::SetUp();
        model_ = root_ + "/small.arpa";
        std::ofstream(model_) << SmallModel;
        setenv("TAPORA_WORD_MODEL", model_.c_str(), 1);
        ForgetWordModelState();
        ReadAllOptions();
        HoldOption(WordCompletionOption, 1);
        HoldOption(AdvisoryLinesOption, 2);
        HoldOption(LearnWordsOption, 1);
        HoldOption(SpaceAfterExpansionOption, 1);
        SetKeyCallback(&callback_);
        SetDrawingSurface(&boxes_);
        AddEntry(u"car", u"carpet");
        AddEntry(u"brb", u"be right back");
        ResetWord();
    }
    void TearDown() override {
        ReleaseAllModifiers();
        SetFocusedTextField(TextField{});
        ResetWord();
        SetDrawingSurface(nullptr);
        SetKeyCallback(nullptr);
        ForgetWordModelState();
        unsetenv("TAPORA_WORD_MODEL");
        ReadAllOptions();
        GlossaryTest::TearDown();
    }

    // The model built, as the keyboard finds it once its background build is done.
    static void ModelReady() { ASSERT_EQ(PrepareWordModel(), ModelState::Ready); }
    static std::u16string Lines() { return std::u16string(AdvisoryLineText(0)) + u"|" + AdvisoryLineText(1); }
    static std::string Learnt() {
        std::vector<LearntWord> words;
        EXPECT_TRUE(ListLearntWords(words));
        std::string listed;
        for (const LearntWord& w : words) listed += w.word + "=" + std::to_string(w.count) + " ";
        return listed;
    }

    std::string model_;
    KeyEventRecorder callback_;
    AdvisoryBoxes boxes_;
};

struct LinesCase {
    const char* label;
    const char16_t* typed;
    const char16_t* lines;
};

const LinesCase LinesCases[] = {
    {"the likeliest completions by themselves", u"ta", u"tapestry|talk"},
    {"the glossary's entry first, then completions, never the typed word or the entry's word", u"car",
     u"carpet|care"},
    {"context ranks the completions: after the", u"the ca", u"carpet|cat"},
    {"a capital first letter capitalises the completions", u"Ta", u"Tapestry|Talk"},
    {"after a word, the likeliest next words", u"the ", u"cat|car"},
    {"after two words, the trigram first", u"the cat ", u"sat|the"},
    {"a sentence end capitalises the guesses", u"dog. ", u"The|Then"},
    {"a comma keeps the context", u"the, ", u"cat|car"},
    {"the pronoun I is shown with its capital", u"dog i", u"I'm|"},
    {"a quote before a word leaves the completion to its letters", u"\"ta", u"tapestry|talk"},
    {"nothing past sixteen letters", u"tapestrytapestryt", u"|"},
};

TEST_F(WordCompletionTest, EmptyLinesGetCompletionsAndNextWords) {
    ModelReady();
    HoldOption(LearnWordsOption, 0);
    for (const LinesCase& c : LinesCases) {
        SCOPED_TRACE(c.label);
        ResetWord();
        TrackText(c.typed);
        EXPECT_EQ(Utf16ToUtf8(Lines()), Utf16ToUtf8(c.lines)) << Utf16ToUtf8(c.typed);
    }
}

// Where the field tells what it holds, the word at the caret and the two
// before it rank the lines as if the keyboard had typed them.
TEST_F(WordCompletionTest, TheFieldsTextBeforeTheCaretGivesTheWordAndItsContext) {
    ModelReady();
    HoldOption(LearnWordsOption, 0);
    const struct {
        const char* label;
        const char16_t* before;
        TextPurpose purpose;
        const char16_t* lines;
    } cases[] = {
        {"the word at the caret after its context", u"the ca", TextPurpose::Normal, u"carpet|cat"},
        {"after two words, the trigram first", u"so the cat ", TextPurpose::Normal, u"sat|the"},
        {"after a sentence's end, capitals", u"a dog. ", TextPurpose::Normal, u"The|Then"},
        {"an empty field starts a sentence", u"", TextPurpose::Normal, u"The|Then"},
        {"a password field shows nothing", u"the ", TextPurpose::Password, u"|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ResetWord();
        SetFocusedTextField(TextField{true, c.purpose, true, c.before});
        RestartWordFromField();
        EXPECT_EQ(Utf16ToUtf8(Lines()), Utf16ToUtf8(c.lines));
    }
}

// The first look-up starts the model's build and never waits for it: the
// learnt words serve until a later character finds it in place.
TEST_F(WordCompletionTest, TypingNeverWaitsForTheModelsBuild) {
    TrackText(u"t");
    EXPECT_EQ(Lines(), u"|") << "nothing learnt, and no model yet";
    ModelReady();
    TrackCharacter(u'a');
    EXPECT_EQ(Lines(), u"tapestry|talk");
}

TEST_F(WordCompletionTest, OneLineShownTakesOneCompletion) {
    ModelReady();
    HoldOption(AdvisoryLinesOption, 1);
    TrackText(u"ta");
    EXPECT_EQ(Lines(), u"tapestry|");
    HoldOption(AdvisoryLinesOption, 0);
    TrackText(u"l");
    EXPECT_EQ(Lines(), u"|") << "no line shown, no completion";
}

struct AcceptCase {
    const char* label;
    const char16_t* typed;
    int line;
    bool capsLock;
    DWORD spaceAfterExpansion;
    const char16_t* sent;
};

const AcceptCase AcceptCases[] = {
    {"the rest of the word, then a space", u"ta", 0, false, 1, u"pestry "},
    {"the second line", u"ta", 1, false, 2, u"lk"},
    {"a capital first letter stays as typed", u"Ta", 0, false, 1, u"pestry "},
    {"under Caps Lock the rest in capitals", u"ta", 0, true, 2, u"PESTRY"},
    {"a next-word guess types the whole word", u"the ", 0, false, 1, u"cat "},
    {"a sentence's first guess with its capital", u"dog. ", 0, false, 2, u"The"},
    {"a quote typed before the word stays", u"\"ta", 0, false, 2, u"pestry"},
};

TEST_F(WordCompletionTest, AcceptingTypesTheRestOfTheWord) {
    ModelReady();
    HoldOption(LearnWordsOption, 0);
    for (const AcceptCase& c : AcceptCases) {
        SCOPED_TRACE(c.label);
        ResetWord();
        HoldOption(SpaceAfterExpansionOption, c.spaceAfterExpansion);
        if (c.capsLock) PressModifier(CapsLockModifier);
        TrackText(c.typed);
        callback_.events.clear();
        AcceptAdvisory(c.line);
        EXPECT_EQ(Utf16ToUtf8(callback_.Typed()), Utf16ToUtf8(c.sent));
        ReleaseAllModifiers();
    }
    // An accepted word is a word typed: the lines then guess the next one.
    ResetWord();
    TrackText(u"the c");
    AcceptAdvisory(1);
    EXPECT_EQ(Lines(), u"sat|the");
    // ExpandKey's line 0 is the glossary's when it holds an entry.
    ResetWord();
    HoldOption(SpaceAfterExpansionOption, 1);
    TrackText(u"car");
    callback_.events.clear();
    AcceptAdvisory(0);
    EXPECT_EQ(callback_.Typed(), u"\b\b\bcarpet ");
}

TEST_F(WordCompletionTest, LearntWordsRankFirstAfterAFewUsesAndForgetRemovesThem) {
    ModelReady();
    TrackText(u"ta");
    ASSERT_EQ(Lines(), u"tapestry|talk");
    ResetWord();
    for (int use = 0; use < 3; ++use) TrackText(u"tapora ");
    EXPECT_EQ(Learnt(), "tapora=3 ");
    ResetWord();
    TrackText(u"ta");
    EXPECT_EQ(Lines(), u"tapora|tapestry");
    // Learnt after its context too: the next word after "the" it followed.
    ResetWord();
    for (int use = 0; use < 3; ++use) TrackText(u"the zebra. ");
    ResetWord();
    TrackText(u"the ");
    EXPECT_EQ(Lines().substr(0, 6), u"zebra|");

    EXPECT_EQ(ForgetLearntWord("tapora"), 3);
    ResetWord();
    TrackText(u"ta");
    EXPECT_EQ(Lines(), u"tapestry|talk");
    ASSERT_TRUE(ClearLearntWords());
    EXPECT_EQ(Learnt(), "");
}

// The learnt words a look-up keeps are read again when a word starts and
// another process changed the store (`tapora words forget` or `clear`).
TEST_F(WordCompletionTest, WordsForgottenInAnotherProcessAreNotOfferedFromTheNextWordOn) {
    ModelReady();
    for (const char* command : {" words forget tapora", " words clear"}) {
        SCOPED_TRACE(command);
        ResetWord();
        for (int use = 0; use < 3; ++use) TrackText(u"tapora ");
        ResetWord();
        TrackText(u"ta");
        ASSERT_EQ(Lines(), u"tapora|tapestry");
        std::string out, err;
        ASSERT_EQ(RunCommand(TaporaCommand() + command, "", out, err), 0) << err;
        ResetWord();
        TrackText(u"ta");
        EXPECT_EQ(Lines(), u"tapestry|talk");
    }
}

TEST_F(WordCompletionTest, NothingIsLearntWhereLearningMayNot) {
    ModelReady();
    struct Case {
        const char* label;
        void (*before)();
        const char16_t* typed;
    };
    const Case cases[] = {
        {"a password field", [] { SetFocusedTextField({true, TextPurpose::Password, false, u""}); }, u"zyzzyva "},
        {"learning off", [] { HoldOption(LearnWordsOption, 0); }, u"zyzzyva "},
        {"Ctrl held", [] { PressModifier(CtrlModifier); }, u"zyzzyva "},
        {"Alt held", [] { PressModifier(AltModifier); }, u"zyzzyva "},
        {"a glossary short form", [] {}, u"brb "},
        {"digits alone", [] {}, u"1888 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetWord();
        c.before();
        TrackText(c.typed);
        EXPECT_EQ(Learnt(), "");
        ReleaseAllModifiers();
        SetFocusedTextField(TextField{});
        HoldOption(LearnWordsOption, 1);
    }
    // A password field shows no completion either.
    SetFocusedTextField({true, TextPurpose::Password, false, u""});
    ResetWord();
    TrackText(u"ta");
    EXPECT_EQ(Lines(), u"|");
}

TEST_F(WordCompletionTest, AMissingPackageSaysSoOnceAndCompletesFromLearntWords) {
    ModelReady();
    TrackText(u"tapora tapora ");
    setenv("TAPORA_WORD_MODEL", (root_ + "/no-such-model.lm.bin").c_str(), 1);
    ForgetWordModelState();
    testing::internal::CaptureStderr();
    ResetWord();
    TrackText(u"ta");
    EXPECT_EQ(PrepareWordModel(), ModelState::Missing);
    TrackText(u"p");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "tapora: word completion offers only your own words: install the package pocketsphinx-en-us for its en "
              "language model\n");
    EXPECT_EQ(Lines(), u"tapora|");
}

// A damaged model file is refused when opened and made again from the
// package, and the lines come from the new one.
TEST_F(WordCompletionTest, ADamagedModelIsRefusedAndRebuilt) {
    ModelReady();
    TrackText(u"ta");
    ASSERT_EQ(Lines(), u"tapestry|talk");
    const std::string file = root_ + "/wordmodel.sqlite3";
    const auto size = std::filesystem::file_size(file);
    struct Damage {
        const char* label;
        void (*apply)(const std::string& file, std::uintmax_t size);
    };
    const Damage damages[] = {
        {"truncated to half", [](const std::string& f, std::uintmax_t s) { std::filesystem::resize_file(f, s / 2); }},
        {"truncated to its header", [](const std::string& f, std::uintmax_t) { std::filesystem::resize_file(f, 100); }},
        {"overwritten by text", [](const std::string& f, std::uintmax_t) { std::ofstream(f) << "not a model\n"; }},
        {"pages overwritten",
         [](const std::string& f, std::uintmax_t s) {
             std::fstream out(f, std::ios::in | std::ios::out | std::ios::binary);
             out.seekp(static_cast<std::streamoff>(s / 3));
             out << std::string(8192, '\x5A');
         }},
    };
    // What a build killed midway left (its process is gone) goes with the next build.
    const std::string leftover = file + ".new-999999999";
    std::ofstream(leftover) << "half a model";
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.label);
        ForgetWordModelState();
        d.apply(file, size);
        testing::internal::CaptureStderr();
        ModelReady();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ResetWord();
        TrackText(u"ta");
        EXPECT_EQ(Lines(), u"tapestry|talk");
        EXPECT_EQ(std::filesystem::file_size(file), size);
        EXPECT_FALSE(std::filesystem::exists(leftover));
    }
}

// The package's file itself damaged (cut short, as a failed unpacking
// leaves it): its reader is stopped in a process of its own, the keyboard
// says so in one line and completes from the learnt words.
TEST_F(WordCompletionTest, ADamagedPackageFileStopsOnlyItsReader) {
    ModelReady();
    TrackText(u"tapora ");
    const std::string cut = root_ + "/en-us.lm.bin";
    std::filesystem::copy_file("/usr/share/pocketsphinx/model/en-us/en-us.lm.bin", cut);
    std::filesystem::resize_file(cut, 1000000);
    setenv("TAPORA_WORD_MODEL", cut.c_str(), 1);
    ForgetWordModelState();
    testing::internal::CaptureStderr();
    EXPECT_EQ(PrepareWordModel(), ModelState::Failed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tapora: word completion cannot make its language model: " + cut + " could not be read\n");
    ResetWord();
    TrackText(u"ta");
    EXPECT_EQ(Lines(), u"tapora|");
    for (const auto& entry : std::filesystem::directory_iterator(root_))
        EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos) << "no half-built model stays";
}

// The glossary's lines as they were before completion existed: with the
// option off nothing changes, nothing is read and nothing is written.
TEST_F(WordCompletionTest, OffChangesNothing) {
    HoldOption(WordCompletionOption, 0);
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"ta", u"|"}, {u"car", u"carpet|"}, {u"the ", u"|"}, {u"Car", u"Carpet|"}, {u"dog. ", u"|"},
    };
    for (const auto& [typed, lines] : cases) {
        ResetWord();
        TrackText(typed);
        EXPECT_EQ(Lines(), lines) << Utf16ToUtf8(typed);
    }
    TrackText(u"car");
    callback_.events.clear();
    AcceptAdvisory(0);
    EXPECT_EQ(callback_.Typed(), u"\b\b\bcarpet ");
    TrackText(u"ta");
    callback_.events.clear();
    AcceptAdvisory(0);
    EXPECT_EQ(callback_.Typed(), u"") << "an empty line only resets";
    EXPECT_FALSE(std::filesystem::exists(root_ + "/wordmodel.sqlite3"));
    EXPECT_FALSE(std::filesystem::exists(root_ + "/words.sqlite3"));
}

}  // namespace
