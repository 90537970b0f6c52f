/*
 * Appends a label and the monotonic time in milliseconds to the file an environment variable
 * names, flushing each line.
 */
#pragma once
#include <cstdio>
#include <cstdlib>
#include <ctime>
inline void tmark(const char* what) {
    static FILE* f = std::getenv("TANABX_SAVE_TRACE") ? std::fopen(std::getenv("TANABX_SAVE_TRACE"), "a") : nullptr;
    if (!f) return;
    timespec ts; clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(f, "%s %.3f\n", what, ts.tv_sec * 1e3 + ts.tv_nsec / 1e6); std::fflush(f);
}
