// The device's package installer, for the Tapora package:
//   package-installer install PACKAGE [--to FOLDER] [--answer ID]
//   package-installer uninstall [--answer ID]
// FOLDER is a device path ("\Program Files\Tapora", the default) or a Linux
// path. ID answers every message box the hooks show: yes, no, ok or cancel,
// or their numbers 6, 7, 1, 2. Without it a box is shown on a display, or
// takes its default answer where there is none.
// Exit status: 0 done, 1 failed, 2 bad command line or package.
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "install_manifest.h"
#include "message_box.h"
#include "package_installer.h"
#include "text.h"
#include "window.h"

namespace {

const char Usage[] =
    "usage: package-installer install PACKAGE [--to FOLDER] [--answer ID] | uninstall [--answer ID]";

struct NamedAnswer {
    const char* name;
    int answer;
};
const NamedAnswer Answers[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"yes", IDYES}, {"no", IDNO}};

// The answer given on the command line; process-wide because the answer
// source is a plain function. Set once before any hook runs.
int GivenAnswer = ModalNotAnswered;

int AnswerGiven(const ModalRequest& request) {
    return request.kind == ModalKind::MessageBox ? GivenAnswer : ModalNotAnswered;
}

std::optional<int> ParseAnswer(std::string_view text) {
    for (const NamedAnswer& named : Answers) {
        if (text == named.name || text == std::to_string(named.answer)) return named.answer;
    }
    return std::nullopt;
}

struct CommandLine {
    std::string command;
    std::string package;
    std::optional<std::string> folder;
    std::optional<int> answer;
};

// Fills `line`, or returns what is wrong with it.
std::string ParseCommandLine(int argc, char** argv, CommandLine& line) {
    if (argc < 2) return "no command";
    line.command = argv[1];
    if (line.command != "install" && line.command != "uninstall") return "unknown command '" + line.command + "'";
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--to" || argument == "--answer") {
            if (i + 1 == argc) return std::string(argument) + " needs a value";
            const std::string value = argv[++i];
            if (argument == "--answer") {
                if (line.answer) return "--answer given twice";
                line.answer = ParseAnswer(value);
                if (!line.answer) return "unknown answer '" + value + "'";
            } else {
                if (line.command != "install") return "--to belongs to install";
                if (line.folder) return "--to given twice";
                if (value.empty()) return "--to needs a folder";
                line.folder = value;
            }
        } else if (argument.starts_with("--")) {
            return "unknown option '" + std::string(argument) + "'";
        } else if (line.command == "install" && line.package.empty()) {
            line.package = argument;
        } else {
            return "unexpected argument '" + std::string(argument) + "'";
        }
    }
    if (line.command == "install" && line.package.empty()) return "install needs a package folder";
    return {};
}

// The installation folder as the hooks get it: a device path as given, a
// Linux path made absolute and plain, without trailing separators.
std::string InstallationFolder(const std::string& given, std::u16string& folder) {
    std::string path = given;
    if (path[0] != '\\') {
        path = std::filesystem::absolute(path).lexically_normal().string();
    }
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    folder = Utf8ToUtf16(path);
    std::string local;
    if (!LocalPathOf(folder, local)) return "--to names no usable folder (too long, or with '..')";
    return {};
}

// Message boxes can be shown only where there is a display to show them on.
bool HasDisplay() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    const std::string wrong = ParseCommandLine(argc, argv, line);
    if (!wrong.empty()) {
        std::fprintf(stderr, "package-installer: %s; %s\n", wrong.c_str(), Usage);
        return 2;
    }
    std::u16string folder = DefaultInstallationFolder;
    if (line.folder) {
        const std::string bad = InstallationFolder(*line.folder, folder);
        if (!bad.empty()) {
            std::fprintf(stderr, "package-installer: %s; %s\n", bad.c_str(), Usage);
            return 2;
        }
    }

    // Finding the companions' windows and showing the glossary question need
    // an application object; a QApplication only where a display exists.
    int qtArgc = 1;
    std::unique_ptr<QCoreApplication> application;
    if (HasDisplay()) {
        application = std::make_unique<QApplication>(qtArgc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(qtArgc, argv);
    }
    StartWindowLayer();
    if (line.answer) {
        GivenAnswer = *line.answer;
        SetModalAnswerSource(AnswerGiven);
    }
    return line.command == "install" ? InstallPackage(line.package, folder) : UninstallPackage();
}
