#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "glossary_fixture.h"
#include "glossary_import.h"
#include "glossary_store.h"
#include "text.h"

namespace {

using GlossaryStoreTest = GlossaryTest;

EntryId Add(const std::u16string& shortForm, const std::u16string& expansion) {
    return AddEntry(shortForm.c_str(), expansion.c_str());
}

std::u16string FoundAtOrAfter(const char16_t* text) { return FindAtOrAfter(text) ? ReadCurrent().shortForm : u"(none)"; }

TEST_F(GlossaryStoreTest, OpeningCreatesTheStoreOnceAndEmpty) {
    EXPECT_EQ(CountEntries(), 0);
    EXPECT_EQ(FirstEntry(), 0u);
    EXPECT_NE(Add(u"brb", u"be right back"), 0u);
    ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened) << "a second open finds it";
    EXPECT_EQ(CountEntries(), 1);
    EXPECT_TRUE(OpenGlossary());
}

TEST_F(GlossaryStoreTest, EntriesSortByShortFormAndSeeksLandAtOrAfter) {
    for (const char16_t* s : {u"b", u"abc", u"ab", u"aa", u"a-b", u"\u00E9t\u00E9", u"ab"}) Add(s, u"x " + std::u16string(s));
    std::vector<std::u16string> order;
    for (const Entry& e : AllEntries()) order.push_back(e.shortForm);
    EXPECT_EQ(order, (std::vector<std::u16string>{u"a-b", u"aa", u"ab", u"ab", u"abc", u"b", u"\u00E9t\u00E9"}));

    const struct {
        const char16_t* text;
        const char16_t* found;
    } seeks[] = {
        {u"ab", u"ab"}, {u"AB", u"ab"}, {u"abd", u"b"}, {u"abc", u"abc"}, {u"a", u"a-b"}, {u"", u"a-b"},
        {u"c", u"\u00E9t\u00E9"}, {u"\u00C9", u"\u00E9t\u00E9"}, {u"\u00E9u", u"(none)"},
    };
    for (const auto& seek : seeks) EXPECT_EQ(FoundAtOrAfter(seek.text), seek.found) << Utf16ToUtf8(seek.text);
    ASSERT_NE(FindAtOrAfter(u"abd"), 0u);
    ASSERT_NE(NextEntry(), 0u);
    EXPECT_EQ(ReadCurrent().shortForm, u"\u00E9t\u00E9");
}

TEST_F(GlossaryStoreTest, EqualShortFormsKeepTheirOrderAndSwapOnlyTheirExpansions) {
    EntryId first = Add(u"sig", u"one");
    Add(u"sih", u"other");
    EntryId second = Add(u"sig", u"two");
    EntryId third = Add(u"sig", u"three");
    std::vector<Entry> before = {{u"sig", u"one"}, {u"sig", u"two"}, {u"sig", u"three"}, {u"sih", u"other"}};
    EXPECT_EQ(AllEntries(), before);
    EXPECT_EQ(AllEntries(), before) << "the same order on every read";

    SwapExpansions(second, third);
    EXPECT_EQ(AllEntries(),
              (std::vector<Entry>{{u"sig", u"one"}, {u"sig", u"three"}, {u"sig", u"two"}, {u"sih", u"other"}}));
    EXPECT_EQ(PositionOfEntry(first), 0);
    EXPECT_EQ(PositionOfEntry(second), 1) << "identifiers keep their places";
    EXPECT_EQ(PositionOfEntry(third), 2);
}

TEST_F(GlossaryStoreTest, DeletingEntries) {
    EntryId a = Add(u"a", u"1");
    EntryId b = Add(u"b", u"2");
    EXPECT_EQ(PositionOfEntry(b), 1);
    DeleteEntry(a);
    EXPECT_EQ(PositionOfEntry(a), -1);
    EXPECT_EQ(PositionOfEntry(0), -1);
    EXPECT_EQ(PositionOfEntry(b), 0);
    EntryId c = Add(u"a", u"3");
    EXPECT_NE(c, a) << "identifiers are not reused";
    EXPECT_EQ(PositionOfEntry(a), -1);

    DeleteAllEntries();
    EXPECT_EQ(CountEntries(), 0);
    DeleteAllEntries();
    EXPECT_EQ(CountEntries(), 0);
    EXPECT_EQ(FirstEntry(), 0u);
}

TEST_F(GlossaryStoreTest, TextsBeyondTheLimitsAreRefusedAndLimitsKept) {
    std::u16string expansion(ExpansionUnits, u'e');
    expansion[0] = u'\r';
    expansion[1] = 0xD800;  // units are kept as they are, even a lone surrogate
    EXPECT_NE(AddEntry(u"abcdefghijklmnop", expansion.c_str()), 0u);
    EXPECT_EQ(AddEntry(u"abcdefghijklmnopq", u"x"), 0u);
    EXPECT_EQ(AddEntry(u"x", (expansion + u"e").c_str()), 0u);
    ASSERT_NE(FirstEntry(), 0u);
    WCHAR shortForm[ShortFormBufferUnits];
    WCHAR read[ExpansionBufferUnits];
    ReadEntry(shortForm, read);
    EXPECT_EQ(std::u16string(shortForm), u"abcdefghijklmnop");
    EXPECT_EQ(std::u16string(read), expansion);
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(GlossaryStoreTest, APositionOutlivesTheDeletionOfItsEntry) {
    Add(u"a", u"1");
    EntryId b = Add(u"b", u"2");
    Add(u"c", u"3");
    ASSERT_EQ(FindAtOrAfter(u"b"), b);
    DeleteEntry(b);
    WCHAR shortForm[ShortFormBufferUnits] = u"?";
    WCHAR expansion[ExpansionBufferUnits] = u"?";
    ReadEntry(shortForm, expansion);
    EXPECT_EQ(shortForm[0], 0) << "nothing to read where the entry was";
    EXPECT_EQ(expansion[0], 0);
    ASSERT_NE(NextEntry(), 0u);
    EXPECT_EQ(ReadCurrent(), (Entry{u"c", u"3"}));
}

TEST_F(GlossaryStoreTest, DeletingTheDatabaseAndOpeningAgain) {
    Add(u"a", u"1");
    EXPECT_TRUE(DeleteGlossary());
    EXPECT_EQ(FirstEntry(), 0u) << "the old handle finds nothing";
    ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
    EXPECT_EQ(CountEntries(), 0);
}

// Two processes, each with its own open handle: one imports a file in bulk
// while the other adds entries one by one; none is lost, and each sees the
// other's entries at its next read.
using GlossaryProcessTest = DeviceTest;  // opens the store only after the fork: no shared connection

// One side of a socket pair: a byte sent, a byte awaited (false once the
// other process is gone, never a signal).
bool Tell(int channel) { return send(channel, "x", 1, MSG_NOSIGNAL) == 1; }
bool Await(int channel) {
    char byte;
    return recv(channel, &byte, 1, 0) == 1;
}

// Reaps the child however the test ends, killing it if it is still there.
struct ChildProcess {
    pid_t pid;
    int channel;
    ~ChildProcess() {
        close(channel);
        int status;
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    bool ExitedCleanly() {
        int status = 0;
        bool clean = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid = 0;
        return clean;
    }
};

// How many entries start with `prefix`, read through this process's handle.
int CountStarting(char16_t prefix) {
    char16_t start[2] = {prefix, 0};
    int seen = 0;
    for (EntryId id = FindAtOrAfter(start); id != 0 && ReadCurrent().shortForm[0] == prefix; id = NextEntry()) ++seen;
    return seen;
}

TEST_F(GlossaryProcessTest, TwoProcessesAddAndReadAtOnce) {
    constexpr int Imported = 12000;  // more than one bulk group
    constexpr int Added = 300;
    std::string file = documents_ + "/bulk.glo";
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < Imported; ++i) out << "c" << i << "\tx\n";
    }
    // The store's file is made beforehand by a third process: two processes
    // that both create it at the same instant are another matter.
    std::string out, err;
    ASSERT_EQ(RunCommand("'" + TaporaCommand() + "' glossary count", "", out, err), 0) << err;
    int channel[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, channel), 0);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(channel[0]);
        int parent = channel[1];
        bool ok = OpenGlossaryHandle() == GlossaryOpened && Await(parent) && ImportGlossary(Utf8ToUtf16(file).c_str()) &&
                  Tell(parent) && Await(parent) && CountStarting(u'p') == Added && CountEntries() == Imported + Added;
        _exit(ok ? 0 : 1);
    }
    close(channel[1]);
    ChildProcess child{pid, channel[0]};
    ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
    ASSERT_TRUE(Tell(child.channel));
    int failed = 0;
    for (int i = 0; i < Added; ++i) {
        if (AddEntry(Utf8ToUtf16("p" + std::to_string(i)).c_str(), u"y") == 0) ++failed;
    }
    EXPECT_EQ(failed, 0);
    ASSERT_TRUE(Await(child.channel)) << "the importing process ended early";
    ASSERT_TRUE(Tell(child.channel));
    EXPECT_EQ(CountStarting(u'c'), Imported);
    EXPECT_EQ(CountEntries(), Imported + Added);
    EXPECT_TRUE(child.ExitedCleanly()) << "the importing process saw every added entry";
    CloseGlossary();
}

}  // namespace
