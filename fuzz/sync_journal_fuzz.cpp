// A journal from another device: the input is the file. Whatever it holds, the
// reader stops at its last whole line, and every record it takes is written
// back by this release as the same line, which reads as the same record.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sync/sync_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzFolder() + "/fuzz.tapora-journal";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    WriteFuzzFile(path, bytes);
    const JournalReading read = ReadJournal(path, 0, "");
    if (!read.readable) {
        Require(read.records.empty() && !read.problem.empty(), "a journal refused without a reason");
        return 0;
    }
    Require(read.end <= size && (read.end == 0 || bytes[read.end - 1] == '\n'), "reading ended inside a line");
    if (read.device.empty()) return 0;
    std::string written = JournalHeader(read.device, read.generation);
    for (const JournalRecord& record : read.records) written += RecordLine(record);
    WriteFuzzFile(path, written);
    const JournalReading again = ReadJournal(path, 0, "");
    Require(again.readable && again.skipped.empty() && again.records.size() == read.records.size(),
            "records written back do not read back");
    for (size_t i = 0; i < read.records.size(); ++i) {
        Require(RecordLine(again.records[i]) == RecordLine(read.records[i]), "a record reads back otherwise");
    }
    return 0;
}
