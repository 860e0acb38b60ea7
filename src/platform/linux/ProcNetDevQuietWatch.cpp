/*
 * Samples the interface byte counters on a timer and emits met() once the rule finds the network
 * quiet. start() checks that the counters can be read, creates the rule, gives it a first sample
 * and starts the timer; each sample() then feeds the rule and publishes its progress. The rule
 * exists from a successful start() until stop(), and sample() relies on that.
 */
#include "ProcNetDevQuietWatch.h"

#include "Clock.h"
#include "ConditionRules.h"
#include "ProcNetDev.h"

#include <QDir>
#include <QFile>

namespace veltrano {

namespace {

// The counters of every interface, and the folder that holds the virtual ones.
const QString ProcNetDevPath = QStringLiteral("/proc/net/dev");
const QString VirtualInterfacesPath = QStringLiteral("/sys/devices/virtual/net");

// None when it cannot be read.
std::optional<QByteArray> ReadProcNetDev()
{
    QFile file(ProcNetDevPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

ProcNetDevQuietWatch::ProcNetDevQuietWatch(const Clock &clock, QObject *parent)
    : ConditionWatch(parent)
    , m_clock(clock)
{
    // At most 12 wake-ups a minute, each on a whole second, shared with whatever else wakes then.
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    m_timer.setInterval(int(NetworkSampleMs));
    connect(&m_timer, &QTimer::timeout, this, &ProcNetDevQuietWatch::sample);
}

QString ProcNetDevQuietWatch::start(const RunCondition &condition)
{
    // Ends an earlier watch first, so a start() refused below leaves no timer running.
    stop();
    const std::optional<QByteArray> text = ReadProcNetDev();
    if (!text)
        return NetworkUnreadableText(ProcNetDevPath);
    // Set before counted(), which selects the interfaces by it.
    m_interfaceName = condition.interfaceName;
    const std::optional<quint64> bytes = counted(*text);
    if (!bytes)
        return UnknownInterfaceText(m_interfaceName);
    m_rule.emplace(condition);
    m_rule->addSample(m_clock.bootMs(), *bytes);
    // Assigned directly, so that start() emits no progressChanged(); setProgress() does that for
    // later changes.
    m_progress = m_rule->progressText();
    m_timer.start();
    return {};
}

void ProcNetDevQuietWatch::stop()
{
    m_timer.stop();
    m_rule.reset();
}

bool ProcNetDevQuietWatch::isWatching() const
{
    return m_timer.isActive();
}

QString ProcNetDevQuietWatch::progressText() const
{
    return m_progress;
}

void ProcNetDevQuietWatch::sample()
{
    // Unreadable now, or the interface gone: no traffic.
    m_rule->addSample(m_clock.bootMs(), counted(ReadProcNetDev().value_or(QByteArray())).value_or(0));
    setProgress(m_rule->progressText());
    if (m_rule->isMet()) {
        // Stopped before the signal, so that a handler finds isWatching() false. Nothing after the
        // signal touches the rule, which a handler may drop by calling stop().
        m_timer.stop();
        Q_EMIT met();
    }
}

std::optional<quint64> ProcNetDevQuietWatch::counted(const QByteArray &procNetDev) const
{
    // Listed anew for each sample, so a virtual interface created during the watch is left out
    // too. With a name given the list plays no part, and the folder is not read.
    const QStringList virtualNames = m_interfaceName.isEmpty()
        ? QDir(VirtualInterfacesPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        : QStringList();
    return CountedBytes(ParseProcNetDev(procNetDev), virtualNames, m_interfaceName);
}

void ProcNetDevQuietWatch::setProgress(const QString &text)
{
    if (text == m_progress)
        return;
    m_progress = text;
    Q_EMIT progressChanged();
}

} // namespace veltrano
