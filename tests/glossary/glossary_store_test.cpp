#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/glossary_fixture.h"
#include "glossary/glossary_import.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"
#include "glossary/glossary_file.h"
#include "platform/sqlite_database.h"
#include "tests/support/store_faults.h"
#include "tests/support/test_seed.h"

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
        const char* label;
        const char16_t* text;
        const char16_t* found;
    } seeks[] = {
        {"a short form is found as it is", u"ab", u"ab"},
        {"a seek ignores case", u"AB", u"ab"},
        {"a text between entries lands on the next", u"abd", u"b"},
        {"a longer short form is found as it is", u"abc", u"abc"},
        {"a beginning lands on the first entry it begins", u"a", u"a-b"},
        {"the empty text lands on the first entry", u"", u"a-b"},
        {"an accented letter sorts as its plain letter", u"c", u"\u00E9t\u00E9"},
        {"an accented capital lands on its small letter", u"\u00C9", u"\u00E9t\u00E9"},
        {"a seek past the last entry finds nothing", u"\u00E9u", u"(none)"},
    };
    for (const auto& seek : seeks) {
        SCOPED_TRACE(seek.label);
        EXPECT_EQ(FoundAtOrAfter(seek.text), seek.found) << Utf16ToUtf8(seek.text);
    }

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

// A look-up reads one state of the glossary and lets go of it before it
// returns: an entry another process adds next is counted at once.
TEST_F(GlossaryStoreTest, AGroupedLookupLetsGoOfItsSnapshot) {
    for (const char16_t* shortForm : {u"ba", u"bb", u"bc"}) Add(shortForm, u"x");
    ASSERT_TRUE(BeginGlossaryReads());
    ASSERT_NE(FindAtOrAfter(u"b"), 0u);
    EXPECT_EQ(ReadCurrent().shortForm, u"ba");
    ASSERT_NE(NextEntry(), 0u);
    EXPECT_EQ(ReadCurrent().shortForm, u"bb");
    EndGlossaryReads();
    std::string out, err;
    ASSERT_EQ(RunCommand("'" + TaporaCommand() + "' glossary add bd y", "", out, err), 0) << err;
    EXPECT_EQ(CountEntries(), 4);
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
    constexpr int Imported = 12000;  // one long write, which the adds wait behind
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
        bool ok = OpenGlossaryHandle() == GlossaryOpened && Await(parent) && ImportGlossary(Utf8ToUtf16(file).c_str()) == ImportResult::Imported &&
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

// Writes an exchange file of `count` entries `prefix`0, `prefix`1 ... (the
// number in `digits` places, so that file order is store order).
void WriteNumberedGlossary(const std::string& path, const char* prefix, int count, int digits) {
    std::ofstream out(path, std::ios::binary);
    out << "[Glossary TaporaGlossary]\n\n[Phrases]\n\n";
    char shortForm[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(shortForm, sizeof shortForm, "%s%0*d", prefix, digits, i);
        out << shortForm << "\texpansion number " << i << "\n";
    }
    out << "\n[end]\n";
}

// Starts `tapora glossary <action> <file>` on the device root `root`, its output dropped.
pid_t StartGlossaryCommand(const char* action, const std::string& file, const std::string& root) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("TAPORA_DEVICE", root.c_str(), 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execl(TaporaCommand().c_str(), "tapora", "glossary", action, file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// A kill at any moment of a long open or import leaves the glossary sound and
// wholly old or wholly new; another process's look-ups meanwhile see the same.
TEST_F(GlossaryProcessTest, AnOpenOrImportKilledAtAnyMomentLeavesTheGlossaryWholeAndReadable) {
    constexpr int Old = 1000;
    constexpr int New = 60000;
    constexpr int Kills = 20;
    const std::string oldFile = documents_ + "/old.glo", newFile = documents_ + "/new.glo";
    WriteNumberedGlossary(oldFile, "old", Old, 4);
    WriteNumberedGlossary(newFile, "new", New, 6);
    ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
    ASSERT_EQ(ImportGlossary(Utf8ToUtf16(oldFile).c_str()), ImportResult::Imported);

    // How long a whole open takes here, on a device root of its own.
    const std::string scratch = root_ + "-scratch";
    std::filesystem::create_directories(scratch + "/fs");
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    const pid_t measured = StartGlossaryCommand("open", newFile, scratch);
    ASSERT_EQ(waitpid(measured, &status, 0), measured);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto whole = std::chrono::steady_clock::now() - start;
    std::filesystem::remove_all(scratch);

    // "old", "new" (for an open: the new entries alone; for an import: both), or what the mixture holds.
    // The reads share one snapshot: the walk's forward seeks hold it, and the
    // count taken while it is open reads there too, so a commit landing
    // between two reads is never taken for a mixture.
    auto state = [&](bool replacing) -> std::string {
        if (!BeginGlossaryReads()) return "unreadable";
        const bool anyNew = FindAtOrAfter(u"new") != 0 && ReadCurrent().shortForm.starts_with(u"new");
        const int count = CountEntries();
        const bool anyOld = FindAtOrAfter(u"old") != 0;
        EndGlossaryReads();
        if (count == Old && !anyNew) return "old";
        if (count == (replacing ? New : Old + New) && anyOld != replacing) return "new";
        return "a mixture of " + std::to_string(count) + " entries";
    };
    const unsigned seed = TestSeed();
    SCOPED_TRACE(SeedTrace(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count());
    for (int kill = 0; kill < Kills; ++kill) {
        const bool replacing = kill % 2 == 0;
        SCOPED_TRACE(std::string(replacing ? "open" : "import") + " killed after " + std::to_string(kill) + " others");
        pid_t child = StartGlossaryCommand(replacing ? "open" : "import", newFile, root_);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        const std::string during = state(replacing);
        ::kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(during == "old" || during == "new") << "read while the change ran: " << during;
        EXPECT_EQ(IntegrityOf("objectstore.sqlite3"), "ok");
        const std::string after = state(replacing);
        EXPECT_TRUE(after == "old" || after == "new") << after;
        if (after != "old") {
            ASSERT_EQ(ReplaceGlossary(Utf8ToUtf16(oldFile).c_str()), ImportResult::Imported);
        }
    }
    CloseGlossary();
}

// While another process holds the store's write lock, a reader goes on at once
// with what was last committed, and a writer gives up in bounded time with a
// message; both come back while the lock is still held.
TEST_F(GlossaryProcessTest, ALongWriteBlocksNoReaderAndOtherWritersGiveUpInTime) {
    std::string out, err;
    const std::string tapora = "'" + TaporaCommand() + "' ";
    ASSERT_EQ(RunCommand(tapora + "glossary add brb 'be right back'", "", out, err), 0) << err;
    WriteFile("g.glo", "[Glossary TaporaGlossary]\n\n[Phrases]\n\nbtw\tby the way\n\n[end]\n");
    int channel[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, channel), 0);
    constexpr int HoldMilliseconds = 3 * BusyTimeoutMilliseconds;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Holds an uncommitted write, as a long open does, until told or until time is up.
        close(channel[0]);
        sqlite3* db = nullptr;
        bool holding = sqlite3_open((root_ + "/objectstore.sqlite3").c_str(), &db) == SQLITE_OK &&
                       sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM packed_records", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!holding || !Tell(channel[1])) _exit(1);
        pollfd told{channel[1], POLLIN, 0};
        const bool intime = poll(&told, 1, HoldMilliseconds) == 1;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        _exit(intime ? 0 : 1);
    }
    close(channel[1]);
    ChildProcess child{pid, channel[0]};
    ASSERT_TRUE(Await(child.channel)) << "the lock holder did not start";

    EXPECT_EQ(RunCommand(tapora + "glossary list", "", out, err), 0) << err;
    EXPECT_EQ(out, "brb\tbe right back\n");
    EXPECT_EQ(RunCommand(tapora + "glossary open '" + documents_ + "/g.glo'", "", out, err), 2);
    EXPECT_NE(err.find("glossary open: cannot write the glossary"), std::string::npos) << err;

    ASSERT_TRUE(Tell(child.channel));
    EXPECT_TRUE(child.ExitedCleanly()) << "the commands came back only after the lock holder gave up";
    EXPECT_EQ(RunCommand(tapora + "glossary list", "", out, err), 0) << err;
    EXPECT_EQ(out, "brb\tbe right back\n") << "the refused open changed nothing";
}

}  // namespace
