// tapora sip list|current|set: the device's input methods.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "platform/input_methods.h"
#include "platform/shell.h"
#include "platform/text.h"

const CommandUsage SipUsage = {
    "tapora sip",
    "tapora sip list\n"
    "tapora sip current\n"
    "tapora sip set CLSID",
    R"(The device's input methods: the standard keyboard and each one the
package installer registered.

  list      each input method's class identifier, a tab, and its name
  current   the class identifier of the current input method
  set       makes the installed input method CLSID current, written in
            braces: {7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718} (either case)

Exit status: 0 done; 2 a bad command line, or an input method that is not
installed.)"};

namespace {

int List(int argc) {
    if (argc != 0) return UsageError(SipUsage, "list", "takes no arguments");
    for (const InputMethodEntry& entry : EnumerateInputMethods()) {
        std::printf("%s\t%s\n", ClsidText(entry.clsid).c_str(), Utf16ToUtf8(entry.name).c_str());
    }
    return 0;
}

int Current(int argc) {
    if (argc != 0) return UsageError(SipUsage, "current", "takes no arguments");
    CLSID current{};
    if (!SHSipInfo(SPI_GETCURRENTIM, 0, &current, 0)) {
        return ReportError(SipUsage, "current", 2, "cannot read the input method");
    }
    std::printf("%s\n", ClsidText(current).c_str());
    return 0;
}

int Set(int argc, char** argv) {
    if (argc != 1) return UsageError(SipUsage, "set", "takes one CLSID");
    CLSID clsid{};
    std::u16string text = Utf8ToUtf16(argv[0]);
    if (CLSIDFromString(text.c_str(), &clsid) != S_OK) {
        return UsageError(SipUsage, "set", "\"%s\" is not a class identifier in braces", argv[0]);
    }
    InputMethodEntry found;
    if (!FindInputMethod(clsid, found)) {
        return ReportError(SipUsage, "set", 2, "no input method %s is installed", argv[0]);
    }
    if (!SHSipInfo(SPI_SETCURRENTIM, 0, &clsid, 0)) {
        return ReportError(SipUsage, "set", 2, "cannot make %s current", argv[0]);
    }
    return 0;
}

}  // namespace

int RunSipCommand(int argc, char** argv) {
    if (argc < 1) return UsageError(SipUsage, nullptr, "no action given");
    if (std::strcmp(argv[0], "list") == 0) return List(argc - 1);
    if (std::strcmp(argv[0], "current") == 0) return Current(argc - 1);
    if (std::strcmp(argv[0], "set") == 0) return Set(argc - 1, argv + 1);
    return UsageError(SipUsage, nullptr, "unknown action \"%s\"", argv[0]);
}
