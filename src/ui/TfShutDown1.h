#pragma once

#include "ActionCatalogue.h"
#include "AppServices.h"
#include "CommandLine.h"
#include "InstanceProtocol.h"
#include "RunModel.h"
#include "TickEngine.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QToolButton;

namespace veltrano {

// What start-up does after the window has taken the command line's requests.
struct StartUpOutcome
{
    std::optional<int> exit; // end the program at once with this status
    QString message;         // for standard error
    QString notice;          // a refusal as the window's own message box words it
    bool show = true;        // show the window (false: it waits in the tray)
};

class PictureBox;
class SkinButton;
class TrayIcon;

// The main window: a borderless, picture-skinned panel with a schedule page and a settings
// page. Handlers keep the names of the events they answer; each reads the controls, asks
// the core what to do and applies the answer.
class TfShutDown1 final : public QWidget
{
    Q_OBJECT

public:
    explicit TfShutDown1(const AppServices &services, QWidget *parent = nullptr);
    ~TfShutDown1() override;

    // Window set-up, run once by the constructor.
    void FormCreate();

    // Window behaviour.
    void BeginWindowDrag(QPoint globalPos);
    void rbtnMinimize1Click();
    void RzTrayIcon1LButtonDblClick();
    // Every way back to the window (tray, menu, overlay, a later launch) ends here.
    void BringToUser(const QString &activation = {});
    void rbtnClose1Click();
    void FormShow();
    void rbtnMission1Click();
    void rbtnConfig1Click();
    void DrawMissionPage();
    void DrawConfigPage();

    // Actions.
    void cbxShutdownItem1Change();
    void ExecuteAction(const QString &text);
    void ExecuteAction(ActionKind kind);
    void StartAlarm();
    void sbStopOverSound1Click();

    // Schedule input.
    void ApplyModeView();
    void rbtn1Click();
    void rbtn2Click();
    void UpdateTargetTime();
    void dtpDate1Change();
    void dtpTime1Change();
    void seHour1Change();
    void seMinute1Change();
    void CheckMinimumDuration();
    void ShowDurationDigits();
    void UpdateReminderRange();
    void cbxLMinute1Click();

    // Run control and the tick.
    bool IsScheduleValid();
    void rbtnStartOrStop1Click();
    void SetInputsEnabled(bool enabled);
    void Timer1Timer();

    // The command line's requests, applied once the window is set up: the typed schedule they
    // come to shown in the inputs, and started as the start button starts it.
    StartUpOutcome ApplyCommandLine(const CommandLineRequest &request);

    // A later launch's or a script's request to this running copy. Answered without any
    // message box: the verdict goes back to the caller.
    InstanceAnswer AnswerInstanceRequest(const InstanceRequest &request);

    // Start at log-on.
    void ReadAutoStartState();
    void SetAutoStart(bool enable);
    void cbxAStart1Click();

    const AppServices &services() const { return m_services; }
    TrayIcon *trayIcon() const { return RzTrayIcon1; }
    // The run this window shows and starts.
    RunModel &run() const { return *m_run; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void applyStoredLayout();
    void connectHandlers();
    void setTabOrders();
    void nameControls();
    void nameStartButton(bool running);
    ActionKind chosenAction() const;
    // The schedule's inputs as a typed schedule, and the other way: the inputs set to show one
    // (a run, however it started, or a request's draft), without their refusals.
    RunSchedule scheduleFromInputs() const;
    void showSchedule(const RunSchedule &schedule);
    // The settings page's reminder options, handed to the run whenever one of them changes.
    void pushReminderOptions();
    void connectRun();
    void showRunStarted();
    void showRunEnded();
    void showTick(const TickOutcome &outcome);
    void showFiring(ActionKind action, const TickOutcome &outcome);
    void showAlarmRinging();
    void showAlarmStopped();
    void applyReminder(const TickOutcome &outcome);
    void onSpinnerChange(QSpinBox *spinner);
    std::optional<QDateTime> pickedTarget() const;
    // Sets both pickers without their change handlers and refusals.
    void setPickersQuietly(const QDateTime &moment);
    void connectActionReports();
    void reportActionFailure(ActionKind kind, const QString &reason);
    void reportActionUnavailable(ActionKind kind, const QString &reason);
    void tellUser(const QString &text);

    AppServices m_services;
    RunModel *m_run = nullptr;

    // Controls, in the order the window declares them.
    PictureBox *Image1 = nullptr;
    SkinButton *rbtnMinimize1 = nullptr;
    SkinButton *rbtnClose1 = nullptr;
    SkinButton *rbtnMission1 = nullptr;
    SkinButton *rbtnConfig1 = nullptr;
    QLabel *lblTitle1 = nullptr;
    SkinButton *rbtnStartOrStop1 = nullptr;
    QList<QPixmap> ImageList1;
    QFrame *pMission1 = nullptr;
    WakeTimer *Timer1 = nullptr;
    QFrame *pConfig1 = nullptr;
    PictureBox *imgConfig1 = nullptr;
    QCheckBox *cbxAStart1 = nullptr;
    QCheckBox *cbxShowtime1 = nullptr;
    TrayIcon *RzTrayIcon1 = nullptr;
    QCheckBox *cbxTopLform1 = nullptr;
    QList<QPixmap> ImageList2;
    QGroupBox *GroupBox1 = nullptr;
    QCheckBox *cbxScreen1 = nullptr;
    QCheckBox *cbxLMinuteSound1 = nullptr;
    QSpinBox *seLMinute1 = nullptr;
    QLabel *Label6 = nullptr;
    QCheckBox *cbxLMinute1 = nullptr;
    PictureBox *imgMission1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *lblShutDown1 = nullptr;
    QLabel *lblHour1 = nullptr;
    QLabel *lblMinute1 = nullptr;
    QLabel *lblSecond1 = nullptr;
    QLabel *lblColon1 = nullptr;
    QLabel *lblColon2 = nullptr;
    QComboBox *cbxShutdownItem1 = nullptr;
    QSpinBox *seHour1 = nullptr;
    QSpinBox *seMinute1 = nullptr;
    QDateEdit *dtpDate1 = nullptr;
    QTimeEdit *dtpTime1 = nullptr;
    QRadioButton *rbtn1 = nullptr;
    QRadioButton *rbtn2 = nullptr;
    QLabel *lblDedatetime1 = nullptr;
    QToolButton *sbStopOverSound1 = nullptr;

    // Where a drag by hand started, for window systems without a system move.
    QPoint m_dragOffset;
    bool m_systemMoveTried = false;
    bool m_systemMoveWorks = false;
};

} // namespace veltrano
