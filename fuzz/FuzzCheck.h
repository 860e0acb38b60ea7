#pragma once

#include <cstdlib>

// A property that does not hold ends the run, so that libFuzzer keeps the input that broke it.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}
