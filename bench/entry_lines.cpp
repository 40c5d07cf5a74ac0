#include "bench/entry_lines.h"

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
