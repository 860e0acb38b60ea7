#pragma once

namespace veltrano {

// Milestones of the start-up and of the firing, for the benchmark: with VELTRANO_TRACE set,
// each mark writes "veltrano-trace <steady clock in seconds> <what>" to stderr (on Linux the
// steady clock is CLOCK_MONOTONIC, the clock the benchmark and perf read). Unset, a mark is
// one test of a flag read once.
bool TraceOn();
void TraceMark(const char *what);

// A moment taken now and marked later, once it is known to matter (0 while off).
long long TraceNow();
void TraceMark(const char *what, long long moment);

} // namespace veltrano
