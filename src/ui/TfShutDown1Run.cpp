// Run control and the tick: the start/stop button and the timer hand the run to the model;
// the window renders what the model says (started, ticked, fired, stopped).
#include "TfShutDown1.h"

#include "Clock.h"
#include "NoticeBox.h"
#include "ProgramState.h"
#include "RunModel.h"
#include "ScheduleRules.h"
#include "ScreenFlasher.h"
#include "SkinButton.h"
#include "SoundPlayer.h"
#include "SystemActions.h"
#include "TfMessage1.h"
#include "TrayIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace veltrano {
namespace {

// Most ticks change one label of three: leave the others, and their size, alone.
void showText(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    label->adjustSize();
}

} // namespace

ActionKind TfShutDown1::chosenAction() const
{
    // Each entry of the list carries its action.
    const QVariant kind = cbxShutdownItem1->currentData();
    return kind.isValid() ? static_cast<ActionKind>(kind.toInt()) : ActionKind::Alarm;
}

bool TfShutDown1::IsScheduleValid()
{
    return (rbtn1->isChecked() || rbtn2->isChecked()) && m_run->accepts(scheduleFromInputs());
}

void TfShutDown1::rbtnStartOrStop1Click()
{
    if (m_run->isRunning()) {
        m_run->stop();
        return;
    }
    if (!IsScheduleValid() || !m_run->start(scheduleFromInputs()))
        ShowNotice(this, StartRefusalText());
}

void TfShutDown1::SetInputsEnabled(bool enabled)
{
    rbtn1->setEnabled(enabled);
    rbtn2->setEnabled(enabled);
    seHour1->setEnabled(enabled && rbtn1->isChecked());
    seMinute1->setEnabled(enabled && rbtn1->isChecked());
    dtpDate1->setEnabled(enabled && rbtn2->isChecked());
    dtpTime1->setEnabled(enabled && rbtn2->isChecked());
}

void TfShutDown1::Timer1Timer()
{
    m_run->tick();
}

void TfShutDown1::pushReminderOptions()
{
    TickOptions options;
    options.showAlways = cbxShowtime1->isChecked();
    options.reminder = cbxLMinute1->isChecked();
    // From the text: an emptied spinner's value() keeps its last number.
    options.leadMinutes = ReminderLeadFromText(seLMinute1->cleanText());
    options.sound = cbxLMinuteSound1->isChecked();
    options.screen = cbxScreen1->isChecked();
    options.topmost = cbxTopLform1->isChecked();
    m_run->setOptions(options);
}

void TfShutDown1::showRunStarted()
{
    const RunSchedule &schedule = m_run->schedule();
    // However the run came (a click, the command line, a later launch), the locked inputs
    // show it.
    showSchedule(schedule);
    SetInputsEnabled(false);
    lblShutDown1->setText(ActionBannerText(static_cast<int>(schedule.action)));
    lblShutDown1->show();
    RzTrayIcon1->setAnimate(true);
    rbtnStartOrStop1->setUpPicture(ImageList1.at(2));
    rbtnStartOrStop1->setHotPicture(ImageList1.at(3));
    nameStartButton(true);
    if (schedule.action != ActionKind::Alarm && m_services.actions)
        m_services.actions->checkAvailability(schedule.action);
}

void TfShutDown1::showRunEnded()
{
    SetInputsEnabled(true);
    // The displays go back to what the inputs hold, so that a new start needs no edit.
    ShowDurationDigits();
    lblSecond1->setText(QStringLiteral("00"));
    lblSecond1->adjustSize();
    if (!m_run->schedule().countdown || rbtn2->isChecked())
        UpdateTargetTime();
    lblShutDown1->clear();
    lblShutDown1->hide();
    RzTrayIcon1->setAnimate(false);
    if (fMessage1)
        fMessage1->hide();
    rbtnStartOrStop1->setUpPicture(ImageList1.at(0));
    rbtnStartOrStop1->setHotPicture(ImageList1.at(1));
    nameStartButton(false);
}

void TfShutDown1::showTick(const TickOutcome &outcome)
{
    if (m_run->schedule().countdown) {
        showText(lblHour1, outcome.hourText);
        showText(lblMinute1, outcome.minuteText);
        showText(lblSecond1, outcome.secondText);
    } else {
        showText(lblDedatetime1, outcome.clockText);
    }
    if (fMessage1) {
        fMessage1->PaintRemaining(outcome.remainingText);
        if (outcome.showOverlay) {
            fMessage1->show();
            fMessage1->raise();
        } else {
            fMessage1->hide();
        }
    }
    applyReminder(outcome);
    if (outcome.makeTopmost && fMessage1)
        fMessage1->MakeTopmost();
    RzTrayIcon1->setHint(outcome.trayHint);
    RzTrayIcon1->stepWithTick();
}

void TfShutDown1::showFiring(ActionKind action, const TickOutcome &outcome)
{
    // A system action goes out before the window is set back, so that laying out and
    // repainting the inputs does not delay the call. The alarm plays here, and opening the
    // sound device can take a moment: the window shows the run's end first.
    if (action != ActionKind::Alarm)
        ExecuteAction(action);
    showRunEnded();
    if (action == ActionKind::Alarm)
        ExecuteAction(action);
    // The overlay that the end hid and the reminder of this last tick follow the action.
    if (fMessage1)
        fMessage1->PaintRemaining(outcome.remainingText);
    applyReminder(outcome);
    RzTrayIcon1->setHint(outcome.trayHint);
}

void TfShutDown1::applyReminder(const TickOutcome &outcome)
{
    if (outcome.playSound && m_services.reminderSound)
        m_services.reminderSound->play(false);
    if (outcome.flash && m_services.flasher)
        m_services.flasher->flash();
}

void TfShutDown1::connectRun()
{
    connect(m_run, &RunModel::started, this, &TfShutDown1::showRunStarted);
    connect(m_run, &RunModel::stopped, this, &TfShutDown1::showRunEnded);
    connect(m_run, &RunModel::ticked, this, &TfShutDown1::showTick);
    connect(m_run, &RunModel::fired, this, &TfShutDown1::showFiring);
    connect(m_run, &RunModel::alarmStarted, this, &TfShutDown1::showAlarmRinging);
    connect(m_run, &RunModel::alarmStopped, this, &TfShutDown1::showAlarmStopped);
}

} // namespace veltrano
