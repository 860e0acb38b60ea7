#include "IdleRules.h"

namespace veltrano {

qint64 IdleMsFromTicks(quint32 nowTicks, quint32 lastInputTicks)
{
    // Unsigned difference: right across the counter's wrap.
    return qint64(quint32(nowTicks - lastInputTicks));
}

qint64 IdleTimerDelayMs(qint64 idleMs, qint64 thresholdMs)
{
    return qMax<qint64>(0, thresholdMs - idleMs);
}

} // namespace veltrano
