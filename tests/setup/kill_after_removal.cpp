// Preloaded into a program under test (LD_PRELOAD): the program dies by
// SIGKILL, as by kill -9, right after its Nth removal or renaming of a file
// or folder below the device root's fs/ or installed/ (N from
// TAPORA_KILL_AFTER_REMOVAL). Only calls that changed something count, so a
// program run again and killed after its first one moves on by one step.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool BelowDevice(const char* path, const char* folder) {
    const char* root = std::getenv("TAPORA_DEVICE");
    if (!root || !*root || !path) return false;
    const std::size_t length = std::strlen(root);
    return std::strncmp(path, root, length) == 0 && path[length] == '/' &&
           std::strncmp(path + length + 1, folder, std::strlen(folder)) == 0;
}

void Count(int result, const char* path) {
    if (result != 0 || !(BelowDevice(path, "fs/") || BelowDevice(path, "installed/"))) return;
    static int removals = 0;
    const char* limit = std::getenv("TAPORA_KILL_AFTER_REMOVAL");
    if (limit && ++removals >= std::atoi(limit)) kill(getpid(), SIGKILL);
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int unlink(const char* path) {
    static const auto next = Next<int (*)(const char*)>("unlink");
    const int result = next(path);
    Count(result, path);
    return result;
}

int rmdir(const char* path) {
    static const auto next = Next<int (*)(const char*)>("rmdir");
    const int result = next(path);
    Count(result, path);
    return result;
}

int remove(const char* path) {
    static const auto next = Next<int (*)(const char*)>("remove");
    const int result = next(path);
    Count(result, path);
    return result;
}

int rename(const char* from, const char* to) {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    const int result = next(from, to);
    Count(result, to);
    return result;
}

int unlinkat(int folder, const char* path, int flags) {
    static const auto next = Next<int (*)(int, const char*, int)>("unlinkat");
    const int result = next(folder, path, flags);
    Count(result, path);
    return result;
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = next(fromFolder, from, toFolder, to);
    Count(result, to);
    return result;
}
}
