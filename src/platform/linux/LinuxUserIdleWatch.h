#pragma once

#include "ConditionWatch.h"
#include "DisplayPlatform.h"
#include "IdleSource.h"

#include <QList>

#include <functional>
#include <memory>

namespace veltrano {

// Where the user's absence can come from, in the order they are tried.
enum class IdleSourceKind {
    Mutter,  // GNOME's org.gnome.Mutter.IdleMonitor, X11 or Wayland
    Wayland, // ext-idle-notify-v1 or org_kde_kwin_idle
    X11,     // the SYNC extension's IDLETIME
};

// The sources worth trying in this session. Never X11 inside a Wayland session: XWayland's
// counter sees only the input to X11 windows.
QList<IdleSourceKind> IdleSourceCandidates(const DisplayEnvironment &environment);

// The refusal where no source answers.
QString NoIdleSourceText();

// The user's absence on Linux. The source is chosen when a run on it is first considered, not at
// the program's start, so that a copy that never runs one connects to nothing. Each source tells
// only the two crossings, so the progress is the waiting text. The idle suspend that a waiting
// run holds off (a session-manager or logind inhibitor) is no input to any of them.
class LinuxUserIdleWatch final : public ConditionWatch
{
    Q_OBJECT

public:
    using SourceOpener = std::function<std::unique_ptr<IdleSource>(IdleSourceKind)>;

    explicit LinuxUserIdleWatch(DisplayEnvironment environment = DisplayEnvironment::ofProcess(),
                                SourceOpener open = OpenIdleSource);
    ~LinuxUserIdleWatch() override;

    QString unavailableReason() const override;
    QString start(const RunCondition &condition) override;
    void stop() override;
    bool isWatching() const override { return m_watching; }
    QString progressText() const override;

    static std::unique_ptr<IdleSource> OpenIdleSource(IdleSourceKind kind);

private:
    IdleSource *source() const;
    void takeIdle();
    void takeActive();

    DisplayEnvironment m_environment;
    SourceOpener m_open;
    mutable bool m_chosen = false;
    mutable std::unique_ptr<IdleSource> m_source;
    bool m_watching = false;
    bool m_away = false;
    qint64 m_minutes = 0;
};

} // namespace veltrano
