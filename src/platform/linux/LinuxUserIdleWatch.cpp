/*
 * Turns one idle source's two crossings into the met and lost signals of a run condition. The
 * source is opened at the first question about it and kept for later runs. Two flags filter its
 * signals: one says that a run is watching, the other that the user is currently away, so met and
 * lost strictly alternate within a run, beginning with met.
 */
#include "LinuxUserIdleWatch.h"

#include "ConditionRules.h"
#include "Log.h"
#include "MutterIdleSource.h"
#include "WaylandIdleSource.h"
#include "XSyncIdleSource.h"

namespace veltrano {

QList<IdleSourceKind> IdleSourceCandidates(const DisplayEnvironment &environment)
{
    const bool wayland = !environment.waylandDisplay.isEmpty() || environment.sessionType == "wayland";
    // A Wayland session usually has DISPLAY set as well, for XWayland, so this test must come
    // before the one for X11.
    if (wayland)
        return {IdleSourceKind::Mutter, IdleSourceKind::Wayland};
    if (environment.x11Display.isEmpty())
        return {IdleSourceKind::Mutter};
    return {IdleSourceKind::Mutter, IdleSourceKind::X11};
}

QString NoIdleSourceText()
{
    return QStringLiteral("此桌面不提供无人操作的检测！");
}

LinuxUserIdleWatch::LinuxUserIdleWatch(DisplayEnvironment environment, SourceOpener open)
    : m_environment(std::move(environment))
    , m_open(std::move(open))
{
}

LinuxUserIdleWatch::~LinuxUserIdleWatch() = default;

std::unique_ptr<IdleSource> LinuxUserIdleWatch::OpenIdleSource(IdleSourceKind kind)
{
    switch (kind) {
    case IdleSourceKind::Mutter:
        return MutterIdleSource::open();
    case IdleSourceKind::Wayland:
        return WaylandIdleSource::open();
    case IdleSourceKind::X11:
        return XSyncIdleSource::open();
    }
    return nullptr;
}

IdleSource *LinuxUserIdleWatch::source() const
{
    if (!m_chosen) {
        // Set before the search, so that a session without a source is searched once and not at
        // each call.
        m_chosen = true;
        for (const IdleSourceKind kind : IdleSourceCandidates(m_environment)) {
            m_source = m_open(kind);
            if (m_source)
                break;
        }
        if (m_source) {
            // The search happens behind const queries such as unavailableReason(), but the slots
            // change this object.
            auto *self = const_cast<LinuxUserIdleWatch *>(this);
            connect(m_source.get(), &IdleSource::idle, self, &LinuxUserIdleWatch::takeIdle);
            connect(m_source.get(), &IdleSource::active, self, &LinuxUserIdleWatch::takeActive);
        } else {
            qCDebug(lcActions, "this session offers no source of the user's absence");
        }
    }
    return m_source.get();
}

QString LinuxUserIdleWatch::unavailableReason() const
{
    return source() ? QString() : NoIdleSourceText();
}

QString LinuxUserIdleWatch::start(const RunCondition &condition)
{
    // Ends a run still in progress, so that the source is not started twice and the away flag
    // begins afresh.
    stop();
    IdleSource *idle = source();
    if (!idle)
        return NoIdleSourceText();
    if (!idle->start(condition.seconds * 1000))
        return NoIdleSourceText();
    m_watching = true;
    m_away = false;
    // Whole minutes for the waiting text only: 90 seconds give 1 here, while the source above gets
    // the full 90000 ms.
    m_minutes = condition.seconds / 60;
    return {};
}

void LinuxUserIdleWatch::stop()
{
    if (!m_watching)
        return;
    // Cleared before the source is stopped, so that a signal sent while stopping is ignored.
    // m_source is set whenever m_watching was, since start() sets the flag only after the source
    // has started.
    m_watching = false;
    m_away = false;
    m_source->stop();
}

QString LinuxUserIdleWatch::progressText() const
{
    return UserIdleWaitingText(m_minutes);
}

void LinuxUserIdleWatch::takeIdle()
{
    if (!m_watching || m_away)
        return;
    m_away = true;
    Q_EMIT met();
}

void LinuxUserIdleWatch::takeActive()
{
    // Input counts only after an absence was reported; otherwise lost would come without a met
    // before it.
    if (!m_watching || !m_away)
        return;
    m_away = false;
    Q_EMIT lost();
}

} // namespace veltrano
