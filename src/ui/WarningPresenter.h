#pragma once

#include "ActionKind.h"
#include "TickEngine.h"
#include "WarningNotifier.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>

class QWidget;

namespace veltrano {

struct AppServices;
class RunModel;
class WarningWindow;

// The warnings as the user meets them: the run's last minute and the ringing alarm, each in the
// program's own warning window and in a desktop notification, shown and closed together; either
// one's answers go to the run. The windows are made at their first warning.
class WarningPresenter final : public QObject
{
    Q_OBJECT

public:
    // window: the main window, which owns the presenter and which the warnings keep clear of.
    WarningPresenter(RunModel &run, const AppServices &services, QWidget *window);
    ~WarningPresenter() override;

private:
    void showRunWarning();
    void followRunWarning(const TickOutcome &outcome);
    void endRunWarning();
    void answerRun(const QString &key);
    WarningNotice runNotice(ActionKind action, const QDateTime &firesAt) const;
    void askBlockers(ActionKind action);

    void showAlarmWarning();
    void endAlarmWarning();
    void answerAlarm(const QString &key);

    WarningWindow &runWindow();
    WarningWindow &alarmWindow();

    RunModel &m_run;
    const AppServices &m_services;
    QWidget *m_window;
    std::unique_ptr<WarningWindow> m_runWindow;
    std::unique_ptr<WarningWindow> m_alarmWindow;
    // What the run's window and notification show now; none while no warning is up.
    std::optional<ActionKind> m_shownAction;
    std::optional<WarningNotice> m_shownNotice;
    // Each question to the blockers carries this, so that a late answer about an earlier
    // warning or action is dropped.
    quint64 m_blockersQuestion = 0;
};

} // namespace veltrano
