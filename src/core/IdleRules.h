#pragma once

#include <QtGlobal>

namespace veltrano {

// The idle time that GetLastInputInfo's 32-bit tick counts stand for (they wrap every 49.7
// days).
qint64 IdleMsFromTicks(quint32 nowTicks, quint32 lastInputTicks);
// How long a one-shot timer must wait for an absence of idleMs to reach thresholdMs; 0 when
// reached.
qint64 IdleTimerDelayMs(qint64 idleMs, qint64 thresholdMs);

} // namespace veltrano
