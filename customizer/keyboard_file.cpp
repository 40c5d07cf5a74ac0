#include "customizer/keyboard_file.h"

#include <cerrno>
#include <utility>

#include "keyboard/custom_slides.h"
#include "customizer/customizer_logic.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "glossary/exchange_text.h"
#include "platform/registry.h"

WCHAR SlideLetterOfRow(int row) {
    return static_cast<WCHAR>(row < 26 ? u'a' + row : u'A' + (row - 26));
}

// The file is the customizer's backup: it takes every text the customizer
// shows, with the customizer's room, so that loading it back restores them.
bool SaveDirectionToFile(int slideCode, const WCHAR* path) {
    if (!AnsiCodePageAvailable()) {
        errno = EINVAL;
        return false;
    }
    // A store that cannot be read must not give a file of no texts.
    if (!DirectionReadable(slideCode)) {
        errno = EIO;
        return false;
    }
    ReplacementFile file;
    if (!BeginReplacingFile(path, file)) return false;
    std::u16string text;
    for (int row = 0; row < SlideLetterCount; ++row) {
        const WCHAR letter[2] = {SlideLetterOfRow(row), 0};
        if (!LookUpCustomizerText(letter[0], slideCode, text)) continue;
        std::fprintf(file.stream, "%s\t%s\n", EncodeExchangeText(letter).c_str(), EncodeExchangeText(text.c_str()).c_str());
    }
    return FinishReplacingFile(file);
}

LoadResult LoadFileIntoDirection(int slideCode, const WCHAR* path, KeyboardFileLoad* load, TextEncoding encoding) {
    KeyboardFileLoad found;
    TextReader reader;
    found.status = OpenTextFile(path, reader, encoding);
    found.notText = reader.notText;
    found.encoding = found.status == TextFileStatus::Opened ? reader.encoding : TextEncoding::ByContent;
    if (load) *load = found;
    if (found.status != TextFileStatus::Opened) return LoadResult::FileNotOpened;
    // One registry transaction: a failure or a kill midway leaves the direction as it was.
    if (RegBeginWrites() != ERROR_SUCCESS) {
        CloseTextFile(reader);
        return LoadResult::SlidesNotWritten;
    }
    ResetDirection(slideCode);
    std::string bytes;
    std::u16string letter, text;
    for (LineRead read; (read = ReadTextLine(reader, bytes)) != LineRead::End;) {
        if (read == LineRead::TooLong) {
            ++found.tooLongLines;
            continue;
        }
        if (std::string problem = DecodingProblem(reader, bytes); !problem.empty()) {
            found.undecoded.push_back({reader.lineNumber, std::move(problem)});
            continue;
        }
        if (!SplitExchangeLine(DecodeText(reader, bytes), letter, text)) continue;
        if (letter.size() != 1 || !IsLetterUnit(letter[0])) continue;
        DecodeLineBreaks(text);
        // A longer text would be stored but never read back, by the keyboard or here.
        if (text.size() >= static_cast<std::size_t>(CustomizerTextUnits)) continue;
        WriteCustomText(letter[0], slideCode, text.c_str());
    }
    CloseTextFile(reader);
    if (load) *load = found;
    return RegCommitWrites() == ERROR_SUCCESS ? LoadResult::Loaded : LoadResult::SlidesNotWritten;
}
