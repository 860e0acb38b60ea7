#include "RunPresenter.h"

#include "ActionCatalogue.h"
#include "AppServices.h"
#include "RunModel.h"
#include "ScheduleForm.h"
#include "ScreenFlasher.h"
#include "SkinButton.h"
#include "SleepInhibitor.h"
#include "SoundPlayer.h"
#include "SystemActions.h"
#include "TfMessage1.h"
#include "TickEngine.h"
#include "TrayIcon.h"

#include <QLabel>
#include <QToolButton>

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

RunPresenter::RunPresenter(RunModel &run, ScheduleForm &form, const RunViews &views, const AppServices &services,
                           QObject *parent)
    : QObject(parent)
    , m_run(run)
    , m_form(form)
    , v(views)
    , m_services(services)
{
    connect(&m_run, &RunModel::started, this, &RunPresenter::showRunStarted);
    connect(&m_run, &RunModel::stopped, this, &RunPresenter::showRunEnded);
    connect(&m_run, &RunModel::ticked, this, &RunPresenter::showTick);
    connect(&m_run, &RunModel::conditionProgress, this, &RunPresenter::showWaiting);
    connect(&m_run, &RunModel::warningEnded, this, &RunPresenter::onWarningEnded);
    connect(&m_run, &RunModel::fired, this, &RunPresenter::showFiring);
    connect(&m_run, &RunModel::alarmStarted, this, &RunPresenter::showAlarmRinging);
    connect(&m_run, &RunModel::alarmStopped, this, &RunPresenter::showAlarmStopped);
}

void RunPresenter::showRunStarted()
{
    const RunSchedule &schedule = m_run.schedule();
    m_countingDown = false;
    // However the run came (a click, the command line, a later launch), the locked inputs
    // show it.
    m_form.show(schedule);
    m_form.SetInputsEnabled(false);
    v.lblShutDown1->setText(ActionBannerText(static_cast<int>(schedule.action)));
    v.lblShutDown1->show();
    v.RzTrayIcon1->setAnimate(true);
    v.RzTrayIcon1->setRunEntries(true);
    v.rbtnStartOrStop1->setUpPicture(v.ImageList1.at(2));
    v.rbtnStartOrStop1->setHotPicture(v.ImageList1.at(3));
    Q_EMIT runningShown(true);
    if (m_services.sleepInhibitor)
        m_services.sleepInhibitor->hold(QStringLiteral("定时%1").arg(ActionListText(schedule.action)));
    if (schedule.action != ActionKind::Alarm && m_services.actions)
        m_services.actions->checkAvailability(schedule.action);
}

void RunPresenter::showRunEnded()
{
    if (m_services.sleepInhibitor)
        m_services.sleepInhibitor->release();
    m_form.SetInputsEnabled(true);
    // The displays go back to what the inputs hold, so that a new start needs no edit.
    m_form.ShowDurationDigits();
    v.lblSecond1->setText(QStringLiteral("00"));
    v.lblSecond1->adjustSize();
    if (!m_run.schedule().countdown || !m_form.schedule().countdown)
        m_form.UpdateTargetTime();
    if (m_run.schedule().onCondition()) {
        // The digits' place and the hint no longer tell of a run that waits.
        m_countingDown = false;
        m_form.ApplyModeView();
        v.RzTrayIcon1->setHint(TrayHintText());
    }
    v.lblShutDown1->clear();
    v.lblShutDown1->hide();
    v.RzTrayIcon1->setAnimate(false);
    v.RzTrayIcon1->setRunEntries(false);
    if (m_overlay)
        m_overlay->hide();
    v.rbtnStartOrStop1->setUpPicture(v.ImageList1.at(0));
    v.rbtnStartOrStop1->setHotPicture(v.ImageList1.at(1));
    Q_EMIT runningShown(false);
}

void RunPresenter::showTick(const TickOutcome &outcome)
{
    if (m_run.schedule().onCondition()) {
        if (!m_countingDown) {
            m_countingDown = true;
            m_form.ShowConditionProgress(false);
            v.RzTrayIcon1->setAnimate(true);
        }
        // A latest moment counts on the wall clock, whose tick gives the time left alone.
        const QStringList digits = outcome.hourText.isEmpty()
            ? outcome.remainingText.split(u':')
            : QStringList{outcome.hourText, outcome.minuteText, outcome.secondText};
        if (digits.size() == 3) {
            showText(v.lblHour1, digits.at(0));
            showText(v.lblMinute1, digits.at(1));
            showText(v.lblSecond1, digits.at(2));
        }
    } else if (m_run.schedule().countdown) {
        showText(v.lblHour1, outcome.hourText);
        showText(v.lblMinute1, outcome.minuteText);
        showText(v.lblSecond1, outcome.secondText);
    } else {
        showText(v.lblDedatetime1, outcome.clockText);
    }
    if (m_overlay) {
        // After a waiting run's longer text the overlay narrows again for the digits.
        if (m_run.schedule().onCondition())
            m_overlay->PaintProgress(outcome.remainingText);
        else
            m_overlay->PaintRemaining(outcome.remainingText);
        if (outcome.showOverlay) {
            m_overlay->show();
            m_overlay->raise();
        } else {
            m_overlay->hide();
        }
    }
    applyReminder(outcome);
    if (outcome.makeTopmost && m_overlay)
        m_overlay->MakeTopmost();
    v.RzTrayIcon1->setHint(outcome.trayHint);
    v.RzTrayIcon1->stepWithTick();
}

void RunPresenter::showWaiting(const QString &progress)
{
    if (!m_run.isWaitingForCondition() || m_countingDown)
        return;
    m_form.ShowConditionProgress(true);
    m_form.ShowProgressText(progress);
    // Nothing counts while the run waits: the icon holds its second frame instead of waking
    // the program twice a second, and steps again once the condition is met.
    v.RzTrayIcon1->setAnimate(false);
    v.RzTrayIcon1->setIconIndex(1);
    const QString hint = TrayWaitingHintText(progress);
    if (v.RzTrayIcon1->hint() != hint)
        v.RzTrayIcon1->setHint(hint);
    if (m_overlay) {
        m_overlay->PaintProgress(progress);
        const TickOptions &options = m_run.options();
        if (options.showAlways) {
            m_overlay->show();
            m_overlay->raise();
        } else {
            m_overlay->hide();
        }
        if (options.topmost)
            m_overlay->MakeTopmost();
    }
}

void RunPresenter::onWarningEnded()
{
    // Input during the absence's warning: the run waits again.
    if (!m_run.isWaitingForCondition())
        return;
    m_countingDown = false;
    showWaiting(m_run.conditionProgressText());
}

void RunPresenter::showFiring(ActionKind action, const TickOutcome &outcome)
{
    // A system action goes out before the window is set back, so that laying out and
    // repainting the inputs does not delay the call. The alarm plays here, and opening the
    // sound device can take a moment: the window shows the run's end first. Our own hold on
    // the idle suspend goes before the action, which may be a suspend.
    if (m_services.sleepInhibitor)
        m_services.sleepInhibitor->release();
    if (action != ActionKind::Alarm)
        Q_EMIT actionDue(action);
    showRunEnded();
    if (action == ActionKind::Alarm)
        Q_EMIT actionDue(action);
    // The overlay that the end hid and the reminder of this last tick follow the action.
    if (m_overlay)
        m_overlay->PaintRemaining(outcome.remainingText);
    applyReminder(outcome);
    v.RzTrayIcon1->setHint(outcome.trayHint);
}

void RunPresenter::applyReminder(const TickOutcome &outcome)
{
    if (outcome.playSound && m_services.reminderSound)
        m_services.reminderSound->play(false);
    if (outcome.flash && m_services.flasher)
        m_services.flasher->flash();
}

void RunPresenter::showAlarmRinging()
{
    v.sbStopOverSound1->show();
    v.RzTrayIcon1->setAlarmEntries(true);
    if (m_services.alarmSound)
        m_services.alarmSound->play(true);
}

void RunPresenter::showAlarmStopped()
{
    v.sbStopOverSound1->hide();
    v.RzTrayIcon1->setAlarmEntries(false);
    if (m_services.alarmSound)
        m_services.alarmSound->stop();
}

} // namespace veltrano
