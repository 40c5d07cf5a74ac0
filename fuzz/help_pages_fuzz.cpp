// The help viewer's pages and shortcuts. The input is cut at each line
// "=====" into a page, two shortcuts and a 2-bit picture, placed in the help
// folders; the page is loaded and printed as the viewer shows it (its
// pictures decoded, its links followed through shortcuts), and each shortcut
// followed. Whatever the files hold, this must end with a page or a message.
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "device/peghelp/help_document.h"
#include "device/peghelp/help_paths.h"

namespace {

// Where each piece of the input goes, below the device root's fs/.
const char* const PieceFiles[] = {"windows/page.htm", "windows/Tapora/help/a.lnk", "windows/Tapora/help/b.lnk",
                                  "windows/Tapora/help/pic.2bp"};
constexpr int PieceCount = 4;
const std::string Marker = "\n=====\n";

QGuiApplication& Application() {
    // Fonts and picture readers need an application, never a screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_help_pages";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return application;
}

// Returns how many pieces the input holds; the files of the others are removed.
int PlacePieces(const std::string& input) {
    const std::string fs = FuzzDeviceRoot() + "/fs/";
    size_t from = 0;
    int placed = 0;
    for (int i = 0; i < PieceCount; ++i) {
        const std::string path = fs + PieceFiles[i];
        if (from > input.size()) {
            std::filesystem::remove(path);
            continue;
        }
        size_t end = input.find(Marker, from);
        if (end == std::string::npos) end = input.size();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFuzzFile(path, input.substr(from, end - from));
        from = end + Marker.size();
        ++placed;
    }
    return placed;
}

void RequireEnded(const HelpLocation& location) {
    Require(location.found == location.problem.empty(), "a location is neither found nor says why");
    if (location.found) Require(!location.linuxPath.empty() && !IsShortcutFile(location.linuxPath), "a shortcut was shown as a page");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Application();
    FuzzFolder();
    const int placed = PlacePieces(std::string(reinterpret_cast<const char*>(data), size));

    for (int i = 1; i < placed && i <= 2; ++i) {
        const char16_t* name = i == 1 ? u"a.lnk" : u"b.lnk";
        std::string linuxPath;
        Require(FindHelpFile(name, std::string(), linuxPath), "a shortcut placed is not found");
        std::u16string target;
        std::string error;
        if (ReadShortcutTarget(linuxPath, target, error)) {
            Require(!target.empty(), "a shortcut gives an empty target");
        } else {
            Require(!error.empty(), "a shortcut refused has no reason");
        }
        RequireEnded(LocateHelpFile(name, std::string()));
    }

    std::string error;
    ReadHelpPicture(FuzzDeviceRoot() + "/fs/" + PieceFiles[3], error);

    const HelpLocation page = LocateHelpFile(u"page.htm", std::string());
    Require(page.found, "the page placed is not found");
    HelpDocument document;
    std::string problem;
    Require(document.LoadPlace(page, problem), "the page placed cannot be loaded");
    const std::string printed = PrintedHelpPage(document);
    Require(printed.compare(0, 6, "title ") == 0, "a printed page does not start with its title");
    return 0;
}
