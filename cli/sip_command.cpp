// tapora sip list|current|set: the device's input methods.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "platform/input_methods.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace {

int List(int argc) {
    if (argc != 0) return UsageError("usage: tapora sip list");
    for (const InputMethodEntry& entry : EnumerateInputMethods()) {
        std::printf("%s\t%s\n", ClsidText(entry.clsid).c_str(), Utf16ToUtf8(entry.name).c_str());
    }
    return 0;
}

int Current(int argc) {
    if (argc != 0) return UsageError("usage: tapora sip current");
    CLSID current{};
    if (!SHSipInfo(SPI_GETCURRENTIM, 0, &current, 0)) return UsageError("sip current: cannot read the input method");
    std::printf("%s\n", ClsidText(current).c_str());
    return 0;
}

int Set(int argc, char** argv) {
    if (argc != 1) return UsageError("usage: tapora sip set CLSID");
    CLSID clsid{};
    std::u16string text = Utf8ToUtf16(argv[0]);
    if (CLSIDFromString(text.c_str(), &clsid) != S_OK) {
        return UsageError("sip set: \"%s\" is not a class identifier in braces", argv[0]);
    }
    InputMethodEntry found;
    if (!FindInputMethod(clsid, found)) return UsageError("sip set: no input method %s is installed", argv[0]);
    if (!SHSipInfo(SPI_SETCURRENTIM, 0, &clsid, 0)) return UsageError("sip set: cannot make %s current", argv[0]);
    return 0;
}

}  // namespace

int RunSipCommand(int argc, char** argv) {
    if (argc < 1) return UsageError("usage: tapora sip list|current|set CLSID");
    if (std::strcmp(argv[0], "list") == 0) return List(argc - 1);
    if (std::strcmp(argv[0], "current") == 0) return Current(argc - 1);
    if (std::strcmp(argv[0], "set") == 0) return Set(argc - 1, argv + 1);
    return UsageError("sip: unknown subcommand \"%s\" (use list, current or set)", argv[0]);
}
