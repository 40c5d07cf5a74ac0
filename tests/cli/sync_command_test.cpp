#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "sync/sync_journal.h"
#include "tests/support/device_fixture.h"

namespace {

class SyncCommandTest : public DeviceTest {
protected:
    int Tapora(const std::string& arguments, std::string& out, std::string& err) {
        return RunCommand("'" + TaporaCommand() + "' " + arguments, "", out, err);
    }
};

TEST_F(SyncCommandTest, SetsTheFolderSyncsOnceAndTellsWhatWaits) {
    const std::string folder = documents_ + "/sync";
    std::filesystem::create_directories(folder);
    std::string out, err;
    EXPECT_EQ(Tapora("sync now", out, err), 1);
    EXPECT_EQ(err, "tapora sync now: no sync folder is set (tapora sync folder PATH sets one)\n");
    ASSERT_EQ(Tapora("sync folder " + ShellQuoted(folder), out, err), 0) << err;
    ASSERT_EQ(Tapora("glossary add btw 'by the way'", out, err), 0) << err;
    ASSERT_EQ(Tapora("sync status", out, err), 0) << err;
    EXPECT_NE(out.find("folder: " + folder + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("settings: off\n"), std::string::npos) << out;
    EXPECT_NE(out.find("waiting here: 1 glossary changes not yet journalled"), std::string::npos) << out;
    ASSERT_EQ(Tapora("sync now", out, err), 0) << err;
    EXPECT_EQ(out, "1 recorded, 0 merged\n");
    ASSERT_EQ(Tapora("sync now", out, err), 0) << err;
    EXPECT_EQ(out, "0 recorded, 0 merged\n");
    ASSERT_EQ(Tapora("sync settings on", out, err), 0) << err;
    ASSERT_EQ(Tapora("sync status", out, err), 0) << err;
    EXPECT_NE(out.find("settings: on\n"), std::string::npos) << out;
    EXPECT_NE(out.find("waiting here: 0 glossary changes"), std::string::npos) << out;
    // The folder gone: exit status 1 with the reason, nothing changed.
    std::filesystem::rename(folder, folder + ".away");
    EXPECT_EQ(Tapora("sync now", out, err), 1);
    EXPECT_NE(err.find("is not there"), std::string::npos) << err;
    ASSERT_EQ(Tapora("sync status", out, err), 0) << err;
    EXPECT_NE(out.find(folder + " (not there)"), std::string::npos) << out;
    ASSERT_EQ(Tapora("sync off", out, err), 0) << err;
    ASSERT_EQ(Tapora("sync status", out, err), 0) << err;
    EXPECT_NE(out.find("folder: none (sync is off)\n"), std::string::npos) << out;
}

TEST_F(SyncCommandTest, SyncsAtOnceTakeTurnsAndWriteWholeLines) {
    const std::string folder = documents_ + "/sync";
    std::filesystem::create_directories(folder);
    std::string out, err;
    ASSERT_EQ(Tapora("sync folder " + ShellQuoted(folder), out, err), 0) << err;
    const std::string tapora = ShellQuoted(TaporaCommand());
    std::string script;
    for (int i = 0; i < 8; ++i) {
        script += "(" + tapora + " glossary add w" + std::to_string(i) + " text && " + tapora + " sync now) >/dev/null & ";
    }
    ASSERT_EQ(RunCommand(script + "wait", "", out, err), 0) << err;
    ASSERT_EQ(Tapora("sync now", out, err), 0) << err;
    std::string journal;
    for (const auto& file : std::filesystem::directory_iterator(folder)) journal = file.path();
    const JournalReading read = ReadJournal(journal, 0, "");
    ASSERT_TRUE(read.readable) << read.problem;
    EXPECT_TRUE(read.skipped.empty()) << read.skipped[0];
    std::set<std::u16string> added;
    for (const JournalRecord& r : read.records) added.insert(r.shortForm);
    EXPECT_EQ(added.size(), 8u);
}

TEST_F(SyncCommandTest, BadCommandLinesAreRefused) {
    std::string out, err;
    for (const char* bad : {"sync", "sync frob", "sync folder", "sync folder /no/such/folder", "sync now extra",
                            "sync settings", "sync settings maybe", "sync off now"}) {
        EXPECT_EQ(Tapora(bad, out, err), 2) << bad;
        EXPECT_EQ(MessageLineCount(err), 1) << bad << ": " << err;
    }
}

}  // namespace
