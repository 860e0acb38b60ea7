#include "TestSupport.h"

#include "Log.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <ctime>

namespace veltrano::test {

void UseTimeZone(const char *zone)
{
#ifdef Q_OS_WIN
    // The C runtime reads TZ in its own format, which has no zone names and applies the
    // United States' daylight-saving rules. Without TZ it asks Windows, whose zone is set
    // for the process from outside: under Wine, by the Unix TZ it was started with, which
    // Wine also hands on in the environment.
    static const QByteArray started = qgetenv("TZ");
    if (started != zone)
        qFatal("start the test in the time zone %s (TZ)", zone);
    qunsetenv("TZ");
    _tzset();
#else
    qputenv("TZ", zone);
    tzset();
#endif
}

void WriteUserLogToStderr()
{
    InstallUserLog([](const QString &line) { std::fputs(line.toLocal8Bit().constData(), stderr); });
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
