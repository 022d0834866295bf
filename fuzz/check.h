#pragma once
// A promise a fuzz target checks on every input. A broken one stops the
// process with the promise's text, so libFuzzer keeps the input as a crash.
#include <cstdio>
#include <cstdlib>

namespace nrover::fuzz {

inline void require(bool kept, const char* promise) {
    if (kept) return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

} // namespace nrover::fuzz
