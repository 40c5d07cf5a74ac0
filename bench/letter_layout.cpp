// letter_layout: measures arrangements of the 26 letters on the letter panel
// and searches for the fastest one.
//
// Model: the Fitts-digraph model of Zhai, Hunter and Smith, "The Metropolis
// keyboard: an exploration of quantitative techniques for virtual keyboard
// design" (UIST 2000), written out as equation 1 of Hunter, Zhai and Smith,
// "Physics-based graphical keyboard design" (CHI 2000). An expert taps one key
// after the other; moving the stylus from key i to key j takes Fitts' time
//     t_ij = a + log2(D_ij / W_j + 1) / IP,   a = 0 s, IP = 4.9 bits/s,
// where D_ij is the distance between the key centres and W_j the size of the
// target key. The mean time per character is t = sum of P_ij * t_ij over the
// digraph probabilities of the 27 characters a to z and space, and the
// predicted expert speed is 60 / (5 t) words per minute (a word being five
// characters, its space included).
//
// Choices on this grid:
// - Key centres and sizes are the engine's own: the column and row pixel spans
//   of the panel geometry and the key spans of the letter panel, so the two
//   double-width space keys count with their real size. MainZone has the same
//   column widths with the side bar left or right, so the score does not depend
//   on that setting; the program uses the in-memory default and never reads or
//   writes the device registry.
// - W, the target's size, is scored under two rules: the key's extent along the
//   direction of movement (the length of the line through the key's centre, in
//   the direction from the start key, that lies inside the key's rectangle, so
//   a wide space key is an easy target from the side and a 32-pixel one from
//   above), and the key's smaller side. The search uses the first.
// - A transition to or from space uses the space key whose centre is nearer to
//   the letter key.
// - With a = 0 a repeated letter ("ll") costs nothing; this is the paper's
//   model, and it is the same for every arrangement.
//
// Published arrangements are scored too, so that the model's scale can be set
// beside published predictions made with the same constants (QWERTY 30, FITALY
// 36, OPTI 38, Metropolis 43.1 words per minute): FITALY's and QWERTY's letter
// orders placed in this grid's 26 letter cells in reading order (FITALY's rows
// z v c h w k / f i t a l y / n e between two space bars / g d o r s b /
// q j u m p x have this grid's shape, so its order here is FITALY itself on
// these key sizes), and QWERTY on its own keys: square keys in three rows
// staggered by a quarter and three quarters of a key, and a space bar five keys
// wide below c to m. OPTI and Metropolis are not scored: this program states
// no letter positions for them that it cannot give exactly.
//
// Digraphs come from English text read at run time: the files or fortune
// folders on the command line, or by default Debian's fortunes (every file but
// the Latin and the drawings). Letters are folded to lower case; every other
// byte (digits, punctuation, line breaks, and the few non-ASCII letters) is a
// word break, and runs of breaks count as one space.
//
// The search is the paper's Metropolis random walk over letter swaps, run as
// simulated annealing (geometric cooling) from random starts, each finished by
// a descent over all swaps. A fixed seed makes a run reproducible.

#include "keyboard/panel_geometry.h"
#include "keyboard/panel_tables.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double InterceptSeconds = 0.0;
constexpr double IndexOfPerformance = 4.9;  // bits per second
constexpr double CharactersPerWord = 5.0;

constexpr int LetterCount = 26;
constexpr int SpaceSymbol = LetterCount;  // symbols 0..25 are a..z
constexpr int SymbolCount = LetterCount + 1;
constexpr int PanelRows = 5;
constexpr int PanelColumns = 6;
constexpr int PanelCells = PanelRows * PanelColumns;

const char* const DefaultTextFolder = "/usr/share/games/fortunes";
// Fortune files that are not English prose, left out when a folder is read.
const char* const SkippedFortuneFiles[] = {
    "translate-me",  // Latin mottoes
    "ascii-art",     // drawings made of letters
};

constexpr std::uint64_t DefaultSeed = 1;
constexpr int DefaultRestarts = 24;
constexpr long DefaultSteps = 2'000'000;
// Annealing temperatures, in seconds of mean time per character.
constexpr double StartTemperature = 2e-3;
constexpr double EndTemperature = 1e-6;

// ---- Digraphs of the text ----

struct Digraphs {
    double counts[SymbolCount][SymbolCount] = {};
    double total = 0;
    long long letters = 0;
    int files = 0;
};

int SymbolOf(unsigned char byte) {
    if (byte >= 'a' && byte <= 'z') return byte - 'a';
    if (byte >= 'A' && byte <= 'Z') return byte - 'A';
    return SpaceSymbol;
}

// Adds the digraphs of one file; each file starts and ends with a word break.
bool CountFile(const std::filesystem::path& path, Digraphs& digraphs) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    int previous = SpaceSymbol;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got; ++i) {
            const int symbol = SymbolOf(static_cast<unsigned char>(buffer[i]));
            if (symbol == SpaceSymbol && previous == SpaceSymbol) continue;
            if (symbol != SpaceSymbol) ++digraphs.letters;
            digraphs.counts[previous][symbol] += 1;
            digraphs.total += 1;
            previous = symbol;
        }
    }
    if (in.bad()) return false;
    if (previous != SpaceSymbol) {
        digraphs.counts[previous][SpaceSymbol] += 1;
        digraphs.total += 1;
    }
    ++digraphs.files;
    return true;
}

bool IsSkippedFortuneFile(const std::string& name) {
    return std::find(std::begin(SkippedFortuneFiles), std::end(SkippedFortuneFiles), name) !=
           std::end(SkippedFortuneFiles);
}

// The text files of a fortune folder: plain files, without the .dat index and
// .u8 files and the ones that are not English prose, sorted by name so every
// run reads them in one order.
std::vector<std::filesystem::path> TextFilesIn(const std::filesystem::path& folder, std::error_code& error) {
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file()) continue;
        const std::filesystem::path& path = it->path();
        const std::string extension = path.extension().string();
        if (extension == ".dat" || extension == ".u8") continue;
        if (IsSkippedFortuneFile(path.filename().string())) continue;
        files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// ---- Key geometry ----

struct KeyBox {
    double centreX;
    double centreY;
    double width;
    double height;
};

// Where the 26 letter slots and the space keys lie, in any unit.
struct KeyLayout {
    KeyBox letterKeys[LetterCount];
    std::vector<KeyBox> spaceKeys;
};

struct PanelKeys {
    int letterCells[LetterCount];  // zone-local cell index of each letter slot, reading order
    KeyLayout layout;
};

// The pixel box of the key that zone-local cell (row, column) belongs to.
KeyBox KeyOfCell(int firstColumn, int row, int column) {
    const KeySpan span = SpanOf(PanelOf(LetterNormal).spans, row, column);
    const PixelSpan left = ColumnSpan(firstColumn + span.firstColumn);
    const PixelSpan right = ColumnSpan(firstColumn + span.lastColumn);
    const PixelSpan top = RowSpan(span.firstRow);
    const PixelSpan bottom = RowSpan(span.lastRow);
    // Spans are inclusive: a key covers [first, last + 1) in continuous pixels.
    return {(left.first + right.last + 1) / 2.0, (top.first + bottom.last + 1) / 2.0,
            double(right.last - left.first + 1), double(bottom.last - top.first + 1)};
}

bool SameBox(const KeyBox& a, const KeyBox& b) {
    return a.centreX == b.centreX && a.centreY == b.centreY && a.width == b.width && a.height == b.height;
}

// Letter slots and space keys as the engine lays out the letter panel: the
// cells that hold a space are the space keys, the others take the letters.
bool ReadPanelKeys(PanelKeys& keys) {
    const int firstColumn = ZoneFirstCell(MainZone).column;
    int letters = 0;
    for (int row = 0; row < PanelRows; ++row) {
        for (int column = 0; column < PanelColumns; ++column) {
            const KeyBox key = KeyOfCell(firstColumn, row, column);
            if (PanelCharacter(LetterNormal, row, column) == u' ') {
                std::vector<KeyBox>& spaces = keys.layout.spaceKeys;
                const bool known =
                    std::any_of(spaces.begin(), spaces.end(), [&](const KeyBox& k) { return SameBox(k, key); });
                if (!known) spaces.push_back(key);
            } else {
                if (letters == LetterCount) return false;
                keys.letterCells[letters] = row * PanelColumns + column;
                keys.layout.letterKeys[letters] = key;
                ++letters;
            }
        }
    }
    return letters == LetterCount && !keys.layout.spaceKeys.empty();
}

// QWERTY's letters in the slot order "qwertyuiopasdfghjklzxcvbnm", on square
// keys of one unit: the rows staggered by a quarter and three quarters of a
// key, and a space bar five keys wide from c's left edge to m's right edge.
KeyLayout QwertyKeys() {
    KeyLayout layout;
    const int rowLengths[] = {10, 9, 7};
    const double rowOffsets[] = {0, 0.25, 0.75};
    int slot = 0;
    for (int row = 0; row < 3; ++row) {
        for (int key = 0; key < rowLengths[row]; ++key)
            layout.letterKeys[slot++] = {rowOffsets[row] + key + 0.5, row + 0.5, 1, 1};
    }
    const double spaceLeft = rowOffsets[2] + 2, spaceRight = rowOffsets[2] + 7;  // c and m
    layout.spaceKeys.push_back({(spaceLeft + spaceRight) / 2, 3.5, spaceRight - spaceLeft, 1});
    return layout;
}

// ---- Movement times ----

double Distance(const KeyBox& from, const KeyBox& to) {
    return std::hypot(to.centreX - from.centreX, to.centreY - from.centreY);
}

enum class WidthRule {
    AlongMovement,  // the target's extent along the line of movement
    SmallerSide,    // the target's smaller side
};

double MovementTime(const KeyBox& from, const KeyBox& to, WidthRule rule) {
    const double dx = to.centreX - from.centreX;
    const double dy = to.centreY - from.centreY;
    const double distance = std::hypot(dx, dy);
    if (distance == 0) return InterceptSeconds;
    double width = std::min(to.width, to.height);
    if (rule == WidthRule::AlongMovement) {
        // The chord through the target's centre along the movement.
        const double cosine = std::fabs(dx) / distance;
        const double sine = std::fabs(dy) / distance;
        double half = INFINITY;
        if (cosine > 0) half = std::min(half, to.width / 2 / cosine);
        if (sine > 0) half = std::min(half, to.height / 2 / sine);
        width = 2 * half;
    }
    return InterceptSeconds + std::log2(distance / width + 1) / IndexOfPerformance;
}

struct TimeTables {
    double letterToLetter[LetterCount][LetterCount];  // by slot
    double letterToSpace[LetterCount];
    double spaceToLetter[LetterCount];
};

TimeTables BuildTimeTables(const KeyLayout& keys, WidthRule rule) {
    TimeTables tables{};
    for (int from = 0; from < LetterCount; ++from) {
        const KeyBox& letter = keys.letterKeys[from];
        for (int to = 0; to < LetterCount; ++to)
            tables.letterToLetter[from][to] = MovementTime(letter, keys.letterKeys[to], rule);
        const KeyBox* nearest = &keys.spaceKeys.front();
        for (const KeyBox& space : keys.spaceKeys)
            if (Distance(letter, space) < Distance(letter, *nearest)) nearest = &space;
        tables.letterToSpace[from] = MovementTime(letter, *nearest, rule);
        tables.spaceToLetter[from] = MovementTime(*nearest, letter, rule);
    }
    return tables;
}

// ---- Scoring ----

// slotOf[letter] = the letter slot (0..25, reading order) the letter stands in.
using Placement = std::array<int, LetterCount>;

struct Model {
    double p[SymbolCount][SymbolCount];  // digraph probabilities
    TimeTables times;
};

double MeanTime(const Model& model, const Placement& slotOf) {
    double sum = 0;
    for (int a = 0; a < LetterCount; ++a) {
        for (int b = 0; b < LetterCount; ++b) sum += model.p[a][b] * model.times.letterToLetter[slotOf[a]][slotOf[b]];
        sum += model.p[a][SpaceSymbol] * model.times.letterToSpace[slotOf[a]];
        sum += model.p[SpaceSymbol][a] * model.times.spaceToLetter[slotOf[a]];
    }
    return sum;
}

// The part of the mean time that involves letter x or letter y.
double TimeInvolving(const Model& model, const Placement& slotOf, int x, int y) {
    const auto& t = model.times.letterToLetter;
    const int sx = slotOf[x];
    const int sy = slotOf[y];
    double sum = model.p[x][x] * t[sx][sx] + model.p[y][y] * t[sy][sy] + model.p[x][y] * t[sx][sy] +
                 model.p[y][x] * t[sy][sx];
    for (int b = 0; b < LetterCount; ++b) {
        if (b == x || b == y) continue;
        const int sb = slotOf[b];
        sum += model.p[x][b] * t[sx][sb] + model.p[b][x] * t[sb][sx];
        sum += model.p[y][b] * t[sy][sb] + model.p[b][y] * t[sb][sy];
    }
    for (int letter : {x, y}) {
        sum += model.p[letter][SpaceSymbol] * model.times.letterToSpace[slotOf[letter]];
        sum += model.p[SpaceSymbol][letter] * model.times.spaceToLetter[slotOf[letter]];
    }
    return sum;
}

// Change of the mean time when letters x and y trade places.
double SwapDelta(const Model& model, Placement& slotOf, int x, int y) {
    const double before = TimeInvolving(model, slotOf, x, y);
    std::swap(slotOf[x], slotOf[y]);
    const double after = TimeInvolving(model, slotOf, x, y);
    std::swap(slotOf[x], slotOf[y]);
    return after - before;
}

double WordsPerMinute(double meanTime) { return 60.0 / (CharactersPerWord * meanTime); }

// ---- Search ----

// Random numbers built only on mt19937_64, whose output the standard fixes,
// so a seed gives the same walk with every standard library.
struct Random {
    std::mt19937_64 engine;
    int Below(int n) { return static_cast<int>(engine() % static_cast<std::uint64_t>(n)); }
    double Unit() { return static_cast<double>(engine() >> 11) * 0x1.0p-53; }
};

// Swaps that shorten the mean time, until none does.
void Descend(const Model& model, Placement& slotOf) {
    for (bool improved = true; improved;) {
        improved = false;
        for (int x = 0; x < LetterCount; ++x) {
            for (int y = x + 1; y < LetterCount; ++y) {
                if (SwapDelta(model, slotOf, x, y) < -1e-15) {
                    std::swap(slotOf[x], slotOf[y]);
                    improved = true;
                }
            }
        }
    }
}

Placement Anneal(const Model& model, Random& random, long steps) {
    Placement slotOf;
    for (int i = 0; i < LetterCount; ++i) slotOf[i] = i;
    for (int i = LetterCount - 1; i > 0; --i) std::swap(slotOf[i], slotOf[random.Below(i + 1)]);

    double energy = MeanTime(model, slotOf);
    Placement best = slotOf;
    double bestEnergy = energy;
    const double cooling = std::pow(EndTemperature / StartTemperature, 1.0 / double(std::max(steps, 1L)));
    double temperature = StartTemperature;
    for (long step = 0; step < steps; ++step, temperature *= cooling) {
        const int x = random.Below(LetterCount);
        const int y = (x + 1 + random.Below(LetterCount - 1)) % LetterCount;
        const double delta = SwapDelta(model, slotOf, x, y);
        if (delta <= 0 || random.Unit() < std::exp(-delta / temperature)) {
            std::swap(slotOf[x], slotOf[y]);
            energy += delta;
            if (energy < bestEnergy) {
                bestEnergy = energy;
                best = slotOf;
            }
        }
    }
    Descend(model, best);
    return best;
}

// ---- Arrangements as text ----

// The 30-unit row-by-row text of a placement, spaces in the space cells.
std::string PanelText(const PanelKeys& keys, const Placement& slotOf) {
    std::string text(PanelCells, ' ');
    for (int letter = 0; letter < LetterCount; ++letter)
        text[keys.letterCells[slotOf[letter]]] = static_cast<char>('a' + letter);
    return text;
}

// Places 26 distinct letters in the letter slots in reading order.
Placement PlacementOfOrder(std::string_view order) {
    Placement slotOf{};
    for (int slot = 0; slot < LetterCount; ++slot) slotOf[order[slot] - 'a'] = slot;
    return slotOf;
}

// The engine's current arrangement, read from its letter panel.
Placement CurrentPlacement(const PanelKeys& keys) {
    std::string order;
    for (int slot = 0; slot < LetterCount; ++slot) {
        const int cell = keys.letterCells[slot];
        order += static_cast<char>(PanelCharacter(LetterNormal, cell / PanelColumns, cell % PanelColumns));
    }
    return PlacementOfOrder(order);
}

void PrintGrid(const std::string& text) {
    for (int row = 0; row < PanelRows; ++row) {
        std::printf("   ");
        for (int column = 0; column < PanelColumns; ++column) {
            const char unit = text[row * PanelColumns + column];
            std::printf(" %c", unit == ' ' ? '_' : unit);
        }
        std::printf("\n");
    }
}

// Letter orders of published arrangements, in reading order.
const char* const QwertyOrder = "qwertyuiopasdfghjklzxcvbnm";
const char* const FitalyOrder = "zvchwkfitalynegdorsbqjumpx";
const char* const AlphabeticalOrder = "abcdefghijklmnopqrstuvwxyz";

// One arrangement scored under both width rules.
struct Scoring {
    const char* label;
    const Model* along;    // the time tables of its keys under each rule
    const Model* smaller;
    Placement placement;
    const char* published;  // the published prediction with the same constants, or ""
    const char* text;       // its letters as a panel text, or ""
};

void PrintScores(const std::vector<Scoring>& scorings) {
    std::printf("%-34s %14s %14s  %s\n", "Arrangement (wpm)", "W along move", "W smaller side", "published");
    for (const Scoring& s : scorings) {
        std::printf("%-34s %14.2f %14.2f  ", s.label, WordsPerMinute(MeanTime(*s.along, s.placement)),
                    WordsPerMinute(MeanTime(*s.smaller, s.placement)));
        if (*s.text) {
            std::printf("%-9s u\"%s\"\n", s.published, s.text);
        } else {
            std::printf("%s\n", s.published);
        }
    }
    for (const auto& [label, published] : {std::pair{"OPTI", "38"}, {"Metropolis", "43.1"}}) {
        std::printf("%-34s %29s  %s\n", label, "not scored", published);
    }
}

// ---- Command line ----

struct Options {
    std::uint64_t seed = DefaultSeed;
    int restarts = DefaultRestarts;
    long steps = DefaultSteps;
    bool help = false;
    std::vector<std::string> inputs;
};

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: letter_layout [--seed N] [--restarts N] [--steps N] [TEXT_FILE_OR_FOLDER...]\n"
                 "  Scores letter arrangements of the letter panel by predicted expert speed and\n"
                 "  searches for the fastest. A folder is read as a fortune folder (its plain\n"
                 "  English files); the text defaults to %s.\n"
                 "  Defaults: --seed %llu --restarts %d --steps %ld\n",
                 DefaultTextFolder, static_cast<unsigned long long>(DefaultSeed), DefaultRestarts, DefaultSteps);
}

template <typename Number>
bool ParseCount(std::string_view text, Number& value, Number minimum) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && value >= minimum;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool takesValue = arg == "--seed" || arg == "--restarts" || arg == "--steps";
        if (takesValue) {
            if (i + 1 == argc) {
                std::fprintf(stderr, "letter_layout: %s needs a value\n", argv[i]);
                return false;
            }
            const std::string_view value = argv[++i];
            const bool ok = arg == "--seed"       ? ParseCount<std::uint64_t>(value, options.seed, 0)
                            : arg == "--restarts" ? ParseCount(value, options.restarts, 1)
                                                  : ParseCount(value, options.steps, 0L);
            if (!ok) {
                std::fprintf(stderr, "letter_layout: %s needs a whole number%s, not \"%s\"\n", argv[i - 1],
                             arg == "--restarts" ? " of at least 1" : "", argv[i]);
                return false;
            }
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
            return false;
        } else if (arg.starts_with("--")) {
            std::fprintf(stderr, "letter_layout: unknown option %s\n", argv[i]);
            return false;
        } else {
            options.inputs.emplace_back(arg);
        }
    }
    return true;
}

// Reads every input (a file, or a folder of fortune-style files) into the counts.
bool ReadText(const Options& options, Digraphs& digraphs) {
    const std::vector<std::string> inputs =
        options.inputs.empty() ? std::vector<std::string>{DefaultTextFolder} : options.inputs;
    for (const std::string& input : inputs) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(input, error)) {
            files = TextFilesIn(input, error);
            if (error) {
                std::fprintf(stderr, "letter_layout: cannot list %s: %s\n", input.c_str(), error.message().c_str());
                return false;
            }
            if (files.empty()) {
                std::fprintf(stderr, "letter_layout: no text files in %s\n", input.c_str());
                return false;
            }
        } else {
            files.emplace_back(input);
        }
        for (const std::filesystem::path& file : files) {
            if (!CountFile(file, digraphs)) {
                std::fprintf(stderr, "letter_layout: cannot read %s\n", file.c_str());
                return false;
            }
        }
    }
    if (digraphs.letters == 0) {
        std::fprintf(stderr, "letter_layout: the text holds no letters\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        PrintUsage();
        return options.help ? 0 : 2;
    }

    static Digraphs digraphs;
    if (!ReadText(options, digraphs)) return 1;

    PanelKeys keys;
    if (!ReadPanelKeys(keys)) {
        std::fprintf(stderr, "letter_layout: the letter panel does not have 26 letter cells and a space key\n");
        return 1;
    }

    // The search's model, and every arrangement's under both width rules.
    static Model model, gridSmaller, qwertyAlong, qwertySmaller;
    for (int a = 0; a < SymbolCount; ++a)
        for (int b = 0; b < SymbolCount; ++b) model.p[a][b] = digraphs.counts[a][b] / digraphs.total;
    gridSmaller = qwertyAlong = qwertySmaller = model;
    const KeyLayout qwertyKeys = QwertyKeys();
    model.times = BuildTimeTables(keys.layout, WidthRule::AlongMovement);
    gridSmaller.times = BuildTimeTables(keys.layout, WidthRule::SmallerSide);
    qwertyAlong.times = BuildTimeTables(qwertyKeys, WidthRule::AlongMovement);
    qwertySmaller.times = BuildTimeTables(qwertyKeys, WidthRule::SmallerSide);

    std::printf("Text: %d files, %lld letters, %.0f digraphs (space included)\n", digraphs.files, digraphs.letters,
                digraphs.total);
    std::printf("Model: t = a + log2(D/W + 1) / IP with a = %g s, IP = %g bits/s; W = the target's extent along\n"
                "       the movement (the search's rule) or its smaller side; space = the nearer of %zu space\n"
                "       keys; wpm = 60 / (%g x mean time a character)\n",
                InterceptSeconds, IndexOfPerformance, keys.layout.spaceKeys.size(), CharactersPerWord);
    std::printf("Search: seed %llu, %d restarts x %ld annealing steps (temperature %g to %g s), then descent\n\n",
                static_cast<unsigned long long>(options.seed), options.restarts, options.steps, StartTemperature,
                EndTemperature);

    Random random{std::mt19937_64(options.seed)};
    Placement best{};
    double bestTime = INFINITY;
    int bestHits = 0;
    for (int restart = 0; restart < options.restarts; ++restart) {
        const Placement found = Anneal(model, random, options.steps);
        const double time = MeanTime(model, found);
        if (found == best) {
            ++bestHits;
        } else if (time < bestTime) {
            best = found;
            bestTime = time;
            bestHits = 1;
        }
    }

    const std::string bestText = PanelText(keys, best);
    std::printf("Best arrangement (found by %d of %d restarts), _ = space key:\n", bestHits, options.restarts);
    PrintGrid(bestText);
    std::printf("    u\"%s\"\n\n", bestText.c_str());

    const Placement current = CurrentPlacement(keys);
    const Placement fitaly = PlacementOfOrder(FitalyOrder);
    const Placement qwerty = PlacementOfOrder(QwertyOrder);
    const Placement alphabetical = PlacementOfOrder(AlphabeticalOrder);
    const std::string texts[] = {bestText, PanelText(keys, current), PanelText(keys, fitaly), PanelText(keys, qwerty),
                                 PanelText(keys, alphabetical)};
    std::vector<Scoring> scorings = {
        {"Best found, this grid", &model, &gridSmaller, best, "", texts[0].c_str()},
        {"Engine's current table", &model, &gridSmaller, current, "", texts[1].c_str()},
        {"FITALY's letters, this grid", &model, &gridSmaller, fitaly, "36", texts[2].c_str()},
        {"QWERTY's letters, this grid", &model, &gridSmaller, qwerty, "", texts[3].c_str()},
        {"Alphabetical order, this grid", &model, &gridSmaller, alphabetical, "", texts[4].c_str()},
        {"QWERTY on its own staggered rows", &qwertyAlong, &qwertySmaller, qwerty, "30", ""},
    };
    PrintScores(scorings);
    std::printf("\nPublished: predictions with the same model and constants (a = 0, IP = 4.9) on their own keys\n"
                "and digraph tables; QWERTY on its own rows shows this program's scale beside theirs. OPTI and\n"
                "Metropolis are not scored: no exact letter positions for them are given here.\n");
    return 0;
}
