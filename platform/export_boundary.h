// The boundary of a function exported to C callers (found with dlsym, called
// through COM's tables): an exception must never cross it, since the caller
// cannot catch it and unwinding through C frames is undefined. Each export
// runs its body through WithoutExceptions.
#pragma once
#include <cstdio>
#include <exception>

// Runs `body` and returns its result; an exception from it is reported on
// standard error as "function: what happened" and `failure` is returned.
template <typename Result, typename Body>
Result WithoutExceptions(const char* function, Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", function, error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: an exception of no known type\n", function);
    }
    return failure;
}
