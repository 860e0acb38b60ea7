/*
 * Prints timestamped marks, each gated on one environment test made at first use; the short
 * TraceMark takes the time and leaves the printing to the long one.
 */
#include "Trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace veltrano {

bool TraceOn()
{
    static const bool on = [] {
        const char *value = std::getenv("VELTRANO_TRACE");
        // Empty counts as off, and so does any value that begins with 0.
        return value && *value && *value != '0';
    }();
    return on;
}

long long TraceNow()
{
    if (!TraceOn())
        return 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

void TraceMark(const char *what, long long moment)
{
    if (TraceOn())
        std::fprintf(stderr, "veltrano-trace %lld.%06lld %s\n", moment / 1000000, moment % 1000000, what);
}

void TraceMark(const char *what)
{
    if (TraceOn())
        TraceMark(what, TraceNow());
}

} // namespace veltrano
