// editor_bench: the glossary editor over a glossary of a thousand entries and
// over a million or ten million, by turns: the time from creating its window
// to the window drawn with its list filled, its peak memory, and End, Home
// and a type-ahead letter (each pressed in the list and the list drawn, once
// the list has laid its type-ahead anchors, as it does when idle after opening).
// Each side opens in a fresh child process, which reports its own figures;
// the larger glossary's figures are divided by the thousand's.
//
// Counters: open_ratio, rss_ratio, end_ratio, home_ratio, search_ratio, and
// the figures of each side (open_ms, rss_MiB, ..._us). The device roots are
// built once a run in a temporary folder, removed at exit.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/scratch_folder.h"
#include "bench/bench_children.h"
#include "bench/entry_lines.h"
#include "glossary-editor/entry_list_view.h"
#include "glossary-editor/entry_rows.h"
#include "glossary-editor/glossary_editor.h"
#include "glossary-editor/viewer_window.h"
#include "glossary/glossary_import.h"
#include "glossary/glossary_store.h"
#include "platform/qt_surface.h"
#include "platform/text.h"

namespace {

constexpr int SmallGlossary = 1000;
constexpr int KeyRounds = 20;  // presses of each key in a child

// A device root whose glossary holds `count` entries, built once a run.
std::string FilledDevice(int count) {
    const std::string root = ScratchFolder() + "/filled-" + std::to_string(count);
    if (std::filesystem::exists(root)) return root;
    const std::string file = ScratchFolder() + "/entries-" + std::to_string(count) + ".glo";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) std::abort();
    std::fputs("[Glossary TaporaGlossary]\n\n[Phrases]\n\n", out);
    ForEachEntry(count, [out](const std::string& shortForm, const std::string& expansion) {
        std::fprintf(out, "%s\t%s\n", shortForm.c_str(), expansion.c_str());
    });
    std::fputs("\n[end]\n", out);
    std::fclose(out);
    std::filesystem::create_directories(root + "/fs");
    setenv("TAPORA_DEVICE", root.c_str(), 1);
    if (OpenGlossaryHandle() != GlossaryOpened || ImportGlossary(Utf8ToUtf16(file).c_str()) != ImportResult::Imported ||
        CountEntries() != count) {
        std::abort();
    }
    CloseGlossary();
    std::filesystem::remove(file);
    return root;
}

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Presses `key` (with `text`) in the list and draws it; the microseconds taken.
double Press(EntryListView* list, Qt::Key key, const QString& text = QString()) {
    const Clock::time_point start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(list, &press);
    list->viewport()->grab();
    return Microseconds(start);
}

// The child's side: opens the editor on the device at `root` and prints the
// milliseconds to a drawn, filled window, the mean microseconds of End, Home
// and a type-ahead letter, and its peak resident KiB.
int EditorChild(const char* root, int count, char* program) {
    setenv("TAPORA_DEVICE", root, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char* argv[] = {program, nullptr};
    QApplication application(argc, argv);
    // Every letter a search of its own.
    QGuiApplication::styleHints()->setKeyboardInputInterval(0);
    CreateEditorFonts();
    if (!RegisterViewerClass()) return 1;
    const Clock::time_point start = Clock::now();
    HWND window = CreateViewerWindow();
    if (!window) return 1;
    auto* list = dynamic_cast<EntryListView*>(WindowWidget(window)->findChild<QWidget*>(QStringLiteral("2")));
    if (!list) return 1;
    for (int i = 0; i < 100000 && list->SelectedRow() != 0; ++i) QCoreApplication::processEvents();
    WindowWidget(window)->grab();
    const double openMs = Microseconds(start) / 1000;
    if (list->RowCount() != count) return 1;
    // The anchors of type-ahead, which the list lays while the editor is idle
    // after it opens (under a second at ten million entries).
    while (LayListedAnchor()) {
    }
    double end = 0, home = 0, search = 0;
    for (int round = 0; round < KeyRounds; ++round) {
        end += Press(list, Qt::Key_End);
        home += Press(list, Qt::Key_Home);
        const QString letter(QChar(u'a' + round * 7 % 26));
        search += Press(list, Qt::Key_A, letter);
    }
    std::printf("%.3f %.3f %.3f %.3f %ld\n", openMs, end / KeyRounds, home / KeyRounds, search / KeyRounds,
                PeakResidentKibibytes());
    DestroyWindow(window);
    return 0;
}

struct EditorFigures {
    double openMs = 0, endUs = 0, homeUs = 0, searchUs = 0, rssMiB = 0;
};

bool RunEditor(int count, EditorFigures& sum) {
    std::string said;
    if (!RunSelf({"--editor-child", FilledDevice(count), std::to_string(count)}, said)) return false;
    std::istringstream in(said);
    EditorFigures got;
    long rss = 0;
    in >> got.openMs >> got.endUs >> got.homeUs >> got.searchUs >> rss;
    if (!in || rss <= 0) return false;
    sum.openMs += got.openMs;
    sum.endUs += got.endUs;
    sum.homeUs += got.homeUs;
    sum.searchUs += got.searchUs;
    sum.rssMiB = std::max(sum.rssMiB, rss / 1024.0);
    return true;
}

void EditorByTurns(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    FilledDevice(SmallGlossary);
    FilledDevice(count);
    EditorFigures small, large;
    for (auto _ : state) {
        const double before = large.openMs;
        if (!RunEditor(SmallGlossary, small) || !RunEditor(count, large))
            return state.SkipWithError("the editor did not open");
        state.SetIterationTime((large.openMs - before) / 1000);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = large.openMs / n;
    state.counters["open_1k_ms"] = small.openMs / n;
    state.counters["open_ratio"] = large.openMs / small.openMs;
    state.counters["rss_MiB"] = large.rssMiB;
    state.counters["rss_1k_MiB"] = small.rssMiB;
    state.counters["rss_ratio"] = large.rssMiB / small.rssMiB;
    state.counters["end_ratio"] = large.endUs / small.endUs;
    state.counters["home_ratio"] = large.homeUs / small.homeUs;
    state.counters["search_ratio"] = large.searchUs / small.searchUs;
    state.counters["search_us"] = large.searchUs / n;
}
BENCHMARK(EditorByTurns)->Arg(1000000)->Arg(10000000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--editor-child") == 0) return EditorChild(argv[2], std::atoi(argv[3]), argv[0]);
    return RunBenchmarksThenClean(argc, argv);
}
