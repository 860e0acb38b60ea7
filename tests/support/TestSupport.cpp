#include "TestSupport.h"

namespace veltrano::test {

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
