#include "TestSupport.h"

#include <QtGlobal>

#include <ctime>

namespace veltrano::test {

void UseTimeZone(const char *zone)
{
    qputenv("TZ", zone);
#ifdef Q_OS_WIN
    _tzset();
#else
    tzset();
#endif
}

bool FakeWakeTimer::fireDue()
{
    if (m_kind == Kind::None)
        return false;
    const qint64 current = m_kind == Kind::Boot ? m_clock.bootMs() : m_clock.now().toMSecsSinceEpoch();
    if (current < m_at)
        return false;
    m_kind = Kind::None;
    Q_EMIT woke();
    return true;
}

} // namespace veltrano::test
