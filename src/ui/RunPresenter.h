#pragma once

#include "ActionKind.h"
#include "TickEngine.h"

#include <QList>
#include <QObject>
#include <QPixmap>

class QLabel;
class QToolButton;

namespace veltrano {

struct AppServices;
class RunModel;
class ScheduleForm;
class SkinButton;
class TfMessage1;
class TrayIcon;

// What shows the run, made and laid out by the window.
struct RunViews
{
    QLabel *lblHour1 = nullptr;
    QLabel *lblMinute1 = nullptr;
    QLabel *lblSecond1 = nullptr;
    QLabel *lblDedatetime1 = nullptr;
    QLabel *lblShutDown1 = nullptr;
    SkinButton *rbtnStartOrStop1 = nullptr;
    QList<QPixmap> ImageList1; // the start button's pictures: idle, idle hot, running, running hot
    QToolButton *sbStopOverSound1 = nullptr;
    TrayIcon *RzTrayIcon1 = nullptr;
};

// The run as the user sees it: the model's signals rendered in the digits or the clock, the
// banner, the start button, the tray icon's animation and hint, the overlay, the reminder's
// sound and flash, and the ringing alarm's button and sound. The inputs follow the run through
// the schedule form.
class RunPresenter final : public QObject
{
    Q_OBJECT

public:
    RunPresenter(RunModel &run, ScheduleForm &form, const RunViews &views, const AppServices &services,
                 QObject *parent);

    void setOverlay(TfMessage1 *overlay) { m_overlay = overlay; }

Q_SIGNALS:
    // The run reached its schedule and its action is due now (the window performs it).
    void actionDue(ActionKind action);
    // The run started (true) or ended (false): the start button now stops (or starts).
    void runningShown(bool running);

private:
    void showRunStarted();
    void showRunEnded();
    void showTick(const TickOutcome &outcome);
    // A run that waits for its condition: the progress text in the digits' place, the
    // overlay and the tray hint, until ticks count the run down again.
    void showWaiting(const QString &progress);
    void onWarningEnded();
    void showFiring(ActionKind action, const TickOutcome &outcome);
    void showAlarmRinging();
    void showAlarmStopped();
    void applyReminder(const TickOutcome &outcome);

    RunModel &m_run;
    ScheduleForm &m_form;
    RunViews v;
    const AppServices &m_services;
    TfMessage1 *m_overlay = nullptr;
    // A run on a condition is counted down in the digits (its met condition's warning, or its
    // latest moment's last minutes).
    bool m_countingDown = false;
};

} // namespace veltrano
