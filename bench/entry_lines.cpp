#include "bench/entry_lines.h"

#include <fstream>
#include <map>
#include <random>

std::string EntryLines(int count) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(2, 8), letter('a', 'z');
    std::string lines;
    for (int i = 0; i < count; ++i) {
        std::string shortForm;
        for (int n = length(random); n > 0; --n) shortForm += static_cast<char>(letter(random));
        lines += shortForm + "\texpansion number " + std::to_string(i) + " for " + shortForm + "\n";
    }
    return lines;
}

const EntryFiles& EntryFilesIn(const std::string& folder, int count) {
    static std::map<std::pair<std::string, int>, EntryFiles> made;
    auto found = made.find({folder, count});
    if (found != made.end()) return found->second;
    const std::string base = folder + "/entries-" + std::to_string(count);
    EntryFiles files{base + ".glo", base + ".tsv"};
    const std::string lines = EntryLines(count);
    std::ofstream(files.glossary, std::ios::binary) << "[Glossary TaporaGlossary]\n\n[Phrases]\n\n"
                                                    << lines << "\n[end]\n";
    std::ofstream(files.plain, std::ios::binary) << lines;
    return made[{folder, count}] = files;
}
