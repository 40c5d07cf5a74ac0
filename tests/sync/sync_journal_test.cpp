// The journal files: their lines, a journal still arriving, damaged records,
// newer formats, and the names in the folder that are journals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sync/sync_journal.h"
#include "tests/support/device_fixture.h"

namespace {

// Every header and entry id in this file carries this device unless a test sets out to break that.
const std::string Me = "0123456789ABCDEF";

// The entry id is made from the record's own stamp, so every put built here creates an entry
// instead of editing one. The device field stays empty: a line does not carry it, and the reader
// fills it in from the journal's header.
JournalRecord Put(SyncStamp stamp, const std::u16string& shortForm, const std::u16string& expansion) {
    JournalRecord r;
    r.kind = RecordKind::Put;
    r.stamp = stamp;
    r.entry = EntryIdOf(stamp, Me);
    r.shortForm = shortForm;
    r.expansion = expansion;
    return r;
}

class SyncJournalTest : public DeviceTest {
protected:
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    // Binary mode keeps each newline one byte, which matters because the tests compare read.end
    // with string sizes. The stream is a temporary, so the file is closed before the next
    // statement reads it.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    void Append(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary | std::ios::app) << bytes;
    }
    // A file that cannot be opened reads as an empty string.
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(SyncJournalTest, RecordsComeBackAsWritten) {
    JournalRecord order;
    order.kind = RecordKind::Order;
    order.stamp = 9;
    // One backslash in the key, and a tab, newline, carriage return and backslash in the first
    // expansion below. A record is one line of tab-separated fields, so these characters must be
    // encoded to come back whole.
    order.orderKey = u"x\\y";
    order.order = {EntryIdOf(1, Me), EntryIdOf(2, Me)};
    JournalRecord del;
    del.kind = RecordKind::Delete;
    del.stamp = 10;
    del.entry = EntryIdOf(1, Me);
    JournalRecord option;
    option.kind = RecordKind::Option;
    option.stamp = 11;
    option.optionName = u"Advisory lines";
    // The largest 32-bit unsigned value, which a trip through a signed 32-bit number would lose.
    option.optionValue = 4294967295u;
    const std::vector<JournalRecord> written = {
        Put(1, u"tab", u"a\tb\nc\rd\\e"), Put(2, u"caf\u00e9", u"\u20ac \U0001F600"),
        Put(3, u"lone", std::u16string(u"x") + char16_t(0xD800) + u"y" + char16_t(0xDC00)), order, del, option};
    std::string text = JournalHeader(Me, "G1");
    for (const JournalRecord& r : written) text += RecordLine(r);
    Write("j.tapora-journal", text);
    const JournalReading read = ReadJournal(Path("j.tapora-journal"), 0, "");
    ASSERT_TRUE(read.readable) << read.problem;
    EXPECT_EQ(read.device, Me);
    EXPECT_EQ(read.generation, "G1");
    EXPECT_TRUE(read.skipped.empty());
    ASSERT_EQ(read.records.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        // Lines are compared because the written records have no device while the read ones do;
        // the device gets its own check.
        EXPECT_EQ(RecordLine(read.records[i]), RecordLine(written[i]));
        EXPECT_EQ(read.records[i].device, Me);
    }
    // Comparing lines is not enough here: if writing turned both lone surrogates into a
    // replacement character, the two lines would still agree. Only the string itself shows the
    // loss.
    EXPECT_EQ(read.records[2].expansion, written[2].expansion);
    EXPECT_EQ(read.end, text.size());
}

TEST_F(SyncJournalTest, ALineCutShortIsReadOnceItIsWhole) {
    const std::string first = RecordLine(Put(1, u"a", u"one"));
    const std::string second = RecordLine(Put(2, u"b", u"two"));
    const std::string header = JournalHeader(Me, "G1");
    // Ten bytes of header without a newline count as a journal still arriving, not as a foreign
    // file: readable, with no records yet.
    Write("j.tapora-journal", header.substr(0, 10));
    JournalReading read = ReadJournal(Path("j.tapora-journal"), 0, "");
    EXPECT_TRUE(read.readable);
    EXPECT_TRUE(read.records.empty());
    // The cut leaves "put", a tab and eight digits of the second record's stamp. Such a tail is
    // neither a record nor a skipped line, and end stays at its first byte so that the next read
    // sees the whole line.
    Write("j.tapora-journal", header + first + second.substr(0, 12));
    read = ReadJournal(Path("j.tapora-journal"), 0, "");
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_TRUE(read.skipped.empty());
    EXPECT_EQ(read.end, header.size() + first.size());
    Append("j.tapora-journal", second.substr(12));
    // Reading resumes behind the first record, so only the second comes back.
    read = ReadJournal(Path("j.tapora-journal"), read.end, read.generation);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].shortForm, u"b");
    // A new generation is a rewritten journal: read from its start.
    Write("j.tapora-journal", JournalHeader(Me, "G2") + first + second);
    // Both generation names are two characters long, so the rewritten file is exactly as long as
    // the old one and the old offset points at its end. Only the changed generation tells the
    // reader to start again; trusting the offset would give no records.
    read = ReadJournal(Path("j.tapora-journal"), read.end, "G1");
    EXPECT_EQ(read.records.size(), 2u);
}

TEST_F(SyncJournalTest, ReadingInPiecesTakesEveryRecordAndPassesOverAnEndlessLine) {
    std::string text = JournalHeader(Me, "G1");
    for (int i = 1; i <= 5; ++i) text += RecordLine(Put(static_cast<SyncStamp>(i), u"s", u"expansion"));
    // This line of 300 characters cannot fit in a piece of 200 bytes. The good record after it
    // proves that the reader gets past it.
    text += std::string(300, 'x') + "\n" + RecordLine(Put(6, u"t", u"last"));
    Write("j.tapora-journal", text);
    std::vector<JournalRecord> records;
    std::vector<std::string> skipped;
    JournalReading read;
    // Each pass continues from the end and generation that the last one returned. The cap of 20
    // passes turns a reader that stops advancing into a failed check instead of an endless loop.
    for (int pass = 0; pass < 20 && read.end < text.size(); ++pass) {
        read = ReadJournal(Path("j.tapora-journal"), read.end, read.generation, 200);
        ASSERT_TRUE(read.readable) << read.problem;
        records.insert(records.end(), read.records.begin(), read.records.end());
        skipped.insert(skipped.end(), read.skipped.begin(), read.skipped.end());
    }
    EXPECT_EQ(read.end, text.size());
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records.back().expansion, u"last");
    // Asserted before skipped[0] is used, since indexing an empty vector is undefined.
    ASSERT_FALSE(skipped.empty());
    EXPECT_NE(skipped[0].find("a line longer than 200 bytes"), std::string::npos) << skipped[0];
}

TEST_F(SyncJournalTest, ARecordThatCannotBeReadIsSkippedAndNamed) {
    std::string damaged = RecordLine(Put(2, u"b", u"two"));
    // One letter changes and the check at the line's end does not, so the line keeps its form and
    // only the check gives it away.
    damaged[damaged.find("two")] = 'T';
    // Each line fails in its own way. The last two come from RecordLine, so their form and check
    // are right and only their content is refused: a short form of 17 characters and a stamp of
    // MaximumStamp.
    const std::string lines[] = {
        damaged,
        "put\t0000000000000003\tnot-an-id\tc\tthree\t00000000\n",
        "gibberish without a check\n",
        "\xff\xfe\n",
        RecordLine(Put(4, std::u16string(17, u'x'), u"a short form too long")),
        RecordLine(Put(MaximumStamp, u"f", u"a clock far ahead")),
    };
    std::string text = JournalHeader(Me, "G1") + RecordLine(Put(1, u"a", u"one"));
    for (const std::string& line : lines) text += line;
    text += RecordLine(Put(5, u"e", u"five"));
    Write("j.tapora-journal", text);
    const JournalReading read = ReadJournal(Path("j.tapora-journal"), 0, "");
    ASSERT_TRUE(read.readable);
    // Stamps 1 and 5 remain: bad lines between good ones do not end the reading.
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[1].shortForm, u"e");
    // Every bad line leaves one note, in file order, so skipped[0] belongs to the line with the
    // changed letter.
    ASSERT_EQ(read.skipped.size(), std::size(lines));
    EXPECT_NE(read.skipped[0].find("damaged"), std::string::npos) << read.skipped[0];
}

TEST_F(SyncJournalTest, ANewerFormatOrAnotherFileIsRefusedClearly) {
    // bytes is the whole file, and problem is a part of the message expected for it.
    struct Case {
        const char* bytes;
        const char* problem;
    } const cases[] = {
        {"tapora-journal\t2\t0123456789ABCDEF\tG\nput\tfuture\n", "journal format 2 is newer than this release reads (1)"},
        {"tapora-journal\t1\tnot-a-device\tG\n", "malformed journal header"},
        {"a text file\nof two lines\n", "not a journal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Write("j.tapora-journal", c.bytes);
        const JournalReading read = ReadJournal(Path("j.tapora-journal"), 0, "");
        EXPECT_FALSE(read.readable);
        EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
        EXPECT_TRUE(read.records.empty());
    }
    // Nor is this device's own journal of a newer format appended to.
    Write("mine.tapora-journal", cases[0].bytes);
    std::string problem;
    // The device and generation match the file's header, so the newer format alone is the ground
    // for refusal. The file must then stay as it was, byte for byte.
    EXPECT_FALSE(AppendToJournal(Path("mine.tapora-journal"), Me, "G", RecordLine(Put(1, u"a", u"one")), problem));
    EXPECT_NE(problem.find("newer"), std::string::npos) << problem;
    EXPECT_EQ(Read("mine.tapora-journal"), cases[0].bytes);
}

TEST_F(SyncJournalTest, AppendingDropsALineAKillCutAndKeepsTheRest) {
    const std::string path = Path("mine.tapora-journal");
    std::string problem;
    const std::string first = RecordLine(Put(1, u"a", u"one"));
    // With no file there yet, appending first writes a header with the generation given.
    ASSERT_TRUE(AppendToJournal(path, Me, "G1", first, problem)) << problem;
    EXPECT_EQ(Read("mine.tapora-journal"), JournalHeader(Me, "G1") + first);
    Append("mine.tapora-journal", "put\t00000");  // killed mid-write
    Write(".mine.tapora-journal.tmp", "a rewrite killed midway");
    const std::string second = RecordLine(Put(2, u"b", u"two"));
    // The cut tail has to go first, or the new record would join it on one line and be lost with
    // it. G9 is ignored because the file already has a generation; keeping G1 keeps the offsets of
    // its readers valid.
    ASSERT_TRUE(AppendToJournal(path, Me, "G9", second, problem)) << problem;
    EXPECT_EQ(Read("mine.tapora-journal"), JournalHeader(Me, "G1") + first + second);
    // Another device's journal is never written.
    EXPECT_FALSE(AppendToJournal(path, "FEDCBA9876543210", "G1", second, problem));
    // A rewrite drops the first record, so it takes a new generation, which sends readers back to
    // the start.
    ASSERT_TRUE(RewriteJournal(path, Me, "G2", second, problem)) << problem;
    EXPECT_EQ(Read("mine.tapora-journal"), JournalHeader(Me, "G2") + second);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_), std::filesystem::directory_iterator()),
              2);  // fs/ and the journal: no temporary file left
}

TEST(SyncJournalNames, JournalsAndConflictCopiesAreReadNotTheSyncToolsFiles) {
    struct Case {
        const char* name;
        bool journal;
    } const cases[] = {
        {"0123456789ABCDEF.tapora-journal", true},
        {"0123456789ABCDEF.sync-conflict-20270104-101500-ABCDEFG.tapora-journal", true},
        {".syncthing.0123456789ABCDEF.tapora-journal.tmp", false},
        {"~syncthing~0123456789ABCDEF.tapora-journal.tmp", false},
        {".0123456789ABCDEF.tapora-journal.tmp", false},
        {".0123456789ABCDEF.tapora-journal", false},
        {".tapora-journal", false},
        {"notes.txt", false},
        {"0123456789ABCDEF.tapora-journal~", false},
    };
    // The extension must end the name, so a trailing .tmp or tilde rules it out, and a leading dot
    // does so even with the right extension. A conflict copy passes because it keeps the extension
    // at its end.
    for (const Case& c : cases) EXPECT_EQ(IsJournalName(c.name), c.journal) << c.name;
}

}  // namespace
