#pragma once

#include "ActionCatalogue.h"
#include "AppServices.h"
#include "CommandLine.h"
#include "InstanceProtocol.h"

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
class PopupComboBox;
class RunPresenter;
class ScheduleForm;
class SkinButton;
class TfMessage1;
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

    // The command line's requests, applied once the window is set up: the typed schedule they
    // come to shown in the inputs, and started as the start button starts it.
    StartUpOutcome ApplyCommandLine(const CommandLineRequest &request);

    // A later launch's or a script's request to this running copy. Answered without any
    // message box: the verdict goes back to the caller.
    InstanceAnswer AnswerInstanceRequest(const InstanceRequest &request);

    // Every way back to the window (tray, menu, overlay, a later launch) ends here.
    void BringToUser(const QString &activation = {});
    // The countdown overlay this window paints and shows during a run; its double-click hides
    // the window or brings it back.
    void setOverlay(TfMessage1 *overlay);

    // The dispatch by the action's text, and the alarm it starts.
    void ExecuteAction(const QString &text);
    void ExecuteAction(ActionKind kind);
    void StartAlarm();

    void rbtnConfig1Click();

    const AppServices &services() const { return m_services; }
    TrayIcon *trayIcon() const { return RzTrayIcon1; }
    // The run this window shows and starts.
    RunModel &run() const { return *m_run; }
    // The at-time target to the minute, "yyyy-MM-dd HH:mm", as the target label last showed
    // it; empty until the at-time mode is first chosen.
    const QString &TargetMinuteText() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Window set-up, run once by the constructor.
    void createControls();
    void applyStoredLayout();
    void connectHandlers();
    void setTabOrders();
    void nameControls();
    void FormCreate();

    // Window behaviour.
    void BeginWindowDrag(QPoint globalPos);
    void rbtnMinimize1Click();
    void RzTrayIcon1LButtonDblClick();
    void ToggleFromOverlay();
    void rbtnClose1Click();
    void FormShow();
    void rbtnMission1Click();
    void DrawMissionPage();
    void DrawConfigPage();

    // Actions.
    void cbxShutdownItem1Change();
    void sbStopOverSound1Click();
    // The tray menu's "推迟10分钟"; a refusal (more than the digits show) in a box.
    void TrayPostponeClick();
    void connectActionReports();
    void reportActionFailure(ActionKind kind, const QString &reason);
    void reportActionUnavailable(ActionKind kind, const QString &reason);
    void tellUser(const QString &text);

    // Run control, and the settings page's reminder options handed to the run whenever one
    // of them changes.
    bool IsScheduleValid();
    void rbtnStartOrStop1Click();
    void Timer1Timer();
    void cbxLMinute1Click();
    void pushReminderOptions();
    void nameStartButton(bool running);

    // Start at log-on.
    void ReadAutoStartState();
    void SetAutoStart(bool enable);
    void cbxAStart1Click();

    AppServices m_services;
    RunModel *m_run = nullptr;
    ScheduleForm *m_form = nullptr;
    RunPresenter *m_presenter = nullptr;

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
    // The third mode's row, between the at-time row and the title, and the label that stands
    // in the digits' place while a run waits for its condition.
    QRadioButton *rbtn3 = nullptr;
    PopupComboBox *cbxCondition1 = nullptr;
    PopupComboBox *cbxProgram1 = nullptr;
    QSpinBox *seIdleMinute1 = nullptr;
    QLabel *lblIdleMinute1 = nullptr;
    QSpinBox *seQuietRate1 = nullptr;
    QLabel *lblQuietRate1 = nullptr;
    QSpinBox *seQuietMinute1 = nullptr;
    QLabel *lblQuietMinute1 = nullptr;
    QLabel *lblProgress1 = nullptr;

    // Where a drag by hand started, for window systems without a system move.
    QPoint m_dragOffset;
    bool m_systemMoveTried = false;
    bool m_systemMoveWorks = false;
};

} // namespace veltrano
