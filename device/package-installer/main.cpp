// The device's package installer, for the Tapora package: its command line
// is described by InstallerUsage below.
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/command_line.h"
#include "device/package-installer/install_manifest.h"
#include "platform/message_box.h"
#include "device/package-installer/package_installer.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

namespace fs = std::filesystem;

const CommandUsage InstallerUsage = {
    "package-installer",
    "package-installer install [PACKAGE] [--to FOLDER] [--answer ID]\n"
    "package-installer uninstall [--answer ID]\n"
    "package-installer --help | --version",
    R"(The device's package installer, for the Tapora package: it calls the
package's setup hooks around copying or removing the package's files.

  install PACKAGE   copies the files of the package folder PACKAGE into the
                    installation folder, places the help viewer, and records
                    them for uninstall. Without PACKAGE it installs the
                    package that came with the program: the installed one
                    (<bindir>/../lib/tapora/package) or the build's.
  uninstall         removes the installed files and folders again; one
                    stopped short is finished by running it again
  --to FOLDER       installs into FOLDER instead of "\Program Files\Tapora"
  --answer ID       answers every message box the hooks show: yes, no, ok or
                    cancel, or their numbers 6, 7, 1, 2. Without it a box is
                    shown on a display, or takes its default answer where
                    there is none.

A file of the user's where the package places its pictures, help pages or
the help viewer is never replaced or removed: install names it on standard
error and still succeeds.

PACKAGE and FOLDER are Linux paths, relative to the working folder; one that
starts with '\' is a device path.

Exit status: 0 done; 1 the package is missing or a step failed; 2 a bad
command line, or a package that lacks its keyboard library or a picture or
whose libraries do not load (nothing is changed then).)"};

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
    long long number = -1;  // stays -1 for a word; IDNO is the largest answer
    if (!ParseNumber(text, 0, IDNO, number)) number = -1;
    for (const NamedAnswer& named : Answers) {
        if (text == named.name || number == named.answer) return named.answer;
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
            if (!LinuxFileArgument(argument, line.package)) return "no package folder '" + std::string(argument) + "'";
        } else {
            return "unexpected argument '" + std::string(argument) + "'";
        }
    }
    return {};
}

fs::path ProgramFolder() {
    std::error_code failed;
    const fs::path program = fs::read_symlink("/proc/self/exe", failed);
    return failed ? fs::path() : program.parent_path();
}

// The first of the places, relative to this program, where `kind` of thing
// exists: the installed layout first, then the build tree's; empty when none.
std::string CameWithProgram(std::initializer_list<const char*> places, fs::file_type kind) {
    const fs::path folder = ProgramFolder();
    if (folder.empty()) return {};
    for (const char* place : places) {
        std::error_code failed;
        const fs::path candidate = (folder / place).lexically_normal();
        if (fs::status(candidate, failed).type() == kind) return candidate.string();
    }
    return {};
}

// The installation folder as the hooks get it: a device path as given, a
// Linux path made absolute and plain, without trailing separators.
std::string InstallationFolder(const std::string& given, std::u16string& folder) {
    std::string path = given;
    if (path[0] != '\\') {
        path = fs::absolute(path).lexically_normal().string();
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
    if (const int status = AnswerHelpOrVersion(argc, argv, InstallerUsage); status >= 0) return status;
    CommandLine line;
    const std::string wrong = ParseCommandLine(argc, argv, line);
    if (!wrong.empty()) return UsageError(InstallerUsage, nullptr, "%s", wrong.c_str());
    if (line.command == "install" && line.package.empty()) {
        line.package = CameWithProgram({"../lib/tapora/package", TAPORA_BUILT_PACKAGE}, fs::file_type::directory);
        if (line.package.empty()) {
            return ReportError(InstallerUsage, "install", 1, "no package came with this program; name the package folder");
        }
    }
    std::u16string folder = DefaultInstallationFolder;
    if (line.folder) {
        const std::string bad = InstallationFolder(*line.folder, folder);
        if (!bad.empty()) return UsageError(InstallerUsage, nullptr, "%s", bad.c_str());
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
    if (line.command == "uninstall") return UninstallPackage();
    const std::string helpViewer = CameWithProgram({"peghelp", TAPORA_BUILT_HELP_VIEWER}, fs::file_type::regular);
    return InstallPackage(line.package, folder, helpViewer);
}
