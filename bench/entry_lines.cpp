#include "bench/entry_lines.h"

#include <fstream>
#include <map>
#include <random>

void ForEachEntry(int count, const std::function<void(const std::string& shortForm, const std::string& expansion)>& take) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(2, 8), letter('a', 'z');
    std::string shortForm;
    for (int i = 0; i < count; ++i) {
        shortForm.clear();
        for (int n = length(random); n > 0; --n) shortForm += static_cast<char>(letter(random));
        take(shortForm, "expansion number " + std::to_string(i) + " for " + shortForm);
    }
}

std::string EntryLines(int count) {
    std::string lines;
    ForEachEntry(count, [&lines](const std::string& shortForm, const std::string& expansion) {
        lines += shortForm + "\t" + expansion + "\n";
    });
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
