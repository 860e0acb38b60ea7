// Run control and the tick: starting and stopping a run, counting it down, reminding, and
// firing the chosen action when the schedule is reached.
#include "TfShutDown1.h"

#include "Clock.h"
#include "DateTimeText.h"
#include "NoticeBox.h"
#include "ProgramState.h"
#include "ScheduleRules.h"
#include "ScreenFlasher.h"
#include "SkinButton.h"
#include "SoundPlayer.h"
#include "SystemActions.h"
#include "TfMessage1.h"
#include "Trace.h"
#include "TrayIcon.h"
#include "WakeTimer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <utility>

namespace veltrano {
namespace {

const QString RefusalText = QStringLiteral(
    "请输入正确的时间\r\n\r\n1：倒计时时间最小为1分钟；\r\n2：指定时间必须比当前时间多6分钟。");

std::optional<qint64> labelNumber(const QLabel *label)
{
    bool ok = false;
    const qint64 value = label->text().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Most ticks change one label of three: leave the others, and their size, alone.
void showText(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    label->adjustSize();
}

std::optional<QDateTime> parsedLocal(const QString &text)
{
    const DateTimeParseResult parsed = ParseDateTimeText(text);
    if (!parsed.value)
        return std::nullopt;
    return parsed.value->toQDateTime();
}

} // namespace

QString TfShutDown1::StartRefusalText()
{
    return RefusalText;
}

bool TfShutDown1::IsScheduleValid()
{
    if (rbtn1->isChecked()) {
        const std::optional<qint64> hours = labelNumber(lblHour1);
        const std::optional<qint64> minutes = labelNumber(lblMinute1);
        return hours && minutes && IsCountdownDurationValid(*hours, *minutes);
    }
    if (rbtn2->isChecked()) {
        const std::optional<QDateTime> target = parsedLocal(lblDedatetime1->text());
        return target && IsAtTimeStartValid(*target, m_services.clock->now());
    }
    return false;
}

void TfShutDown1::rbtnStartOrStop1Click()
{
    if (!Running && !IsScheduleValid()) {
        ShowNotice(this, RefusalText);
        return;
    }

    Running = !Running;
    // The schedule ran out: a system action goes out before the window is set back, so that
    // laying out and repainting the inputs does not delay the call. The alarm plays here, and
    // opening the sound device can take a moment: the window shows the run's end first.
    const QString action = cbxShutdownItem1->currentText();
    const bool fire = !Running && std::exchange(FireOnStop, false);
    const bool alarmDue = fire && MatchAction(action) == ActionKind::Alarm;
    if (fire && !alarmDue)
        ExecuteAction(action);
    rbtnStartOrStop1->setUpPicture({});
    rbtnStartOrStop1->setHotPicture({});

    if (Running) {
        TraceMark("run-started");
        SetInputsEnabled(false);
        lblShutDown1->setText(ActionBannerText(cbxShutdownItem1->currentIndex()));
        lblShutDown1->show();
        RzTrayIcon1->setAnimate(true);
        if (rbtn1->isChecked()) {
            const qint64 seconds = labelNumber(lblHour1).value_or(0) * 3600 + labelNumber(lblMinute1).value_or(0) * 60
                + labelNumber(lblSecond1).value_or(0);
            m_deadlineBootMs = m_services.clock->bootMs() + seconds * 1000;
        }
        armNextTick();
        rbtnStartOrStop1->setUpPicture(ImageList1.at(2));
        rbtnStartOrStop1->setHotPicture(ImageList1.at(3));
        nameStartButton(true);
        if (const std::optional<ActionKind> kind = MatchAction(cbxShutdownItem1->currentText());
            kind && *kind != ActionKind::Alarm && m_services.actions)
            m_services.actions->checkAvailability(*kind);
        return;
    }

    SetInputsEnabled(true);
    // The displays go back to what the inputs hold, so that a new start needs no edit.
    ShowDurationDigits();
    lblSecond1->setText(QStringLiteral("00"));
    lblSecond1->adjustSize();
    if (!TargetMinuteText.isEmpty() || rbtn2->isChecked())
        UpdateTargetTime();
    lblShutDown1->clear();
    lblShutDown1->hide();
    RzTrayIcon1->setAnimate(false);
    if (fMessage1)
        fMessage1->hide();
    if (Timer1)
        Timer1->cancel();
    rbtnStartOrStop1->setUpPicture(ImageList1.at(0));
    rbtnStartOrStop1->setHotPicture(ImageList1.at(1));
    nameStartButton(false);
    if (alarmDue)
        ExecuteAction(action);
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

void TfShutDown1::armNextTick()
{
    if (!Timer1 || !Running)
        return;
    if (rbtn1->isChecked()) {
        Timer1->wakeAtBootMs(NextCountdownWakeBootMs(m_deadlineBootMs, m_services.clock->bootMs()));
    } else if (const std::optional<QDateTime> target = parsedLocal(TargetMinuteText)) {
        Timer1->wakeAtWallMs(NextAtTimeWakeMs(*target, m_services.clock->now()));
    }
}

void TfShutDown1::Timer1Timer()
{
    if (!Running)
        return;
    m_tickTraced = TraceNow();

    TickOptions options;
    options.showAlways = cbxShowtime1->isChecked();
    options.reminder = cbxLMinute1->isChecked();
    options.leadText = seLMinute1->cleanText();
    options.sound = cbxLMinuteSound1->isChecked();
    options.screen = cbxScreen1->isChecked();
    options.topmost = cbxTopLform1->isChecked();

    if (rbtn1->isChecked()) {
        const TickOutcome outcome = CountdownTick(m_deadlineBootMs, m_services.clock->bootMs(), options);
        // The stop that fires sets the digits back to the inputs: no text to lay out before
        // the action.
        if (!outcome.fire) {
            showText(lblHour1, outcome.hourText);
            showText(lblMinute1, outcome.minuteText);
            showText(lblSecond1, outcome.secondText);
        }
        applyTickOutcome(outcome);
    }
    if (Running && rbtn2->isChecked()) {
        const std::optional<QDateTime> target = parsedLocal(TargetMinuteText);
        if (!target)
            return;
        const TickOutcome outcome = AtTimeTick(*target, m_services.clock->now(), options);
        showText(lblDedatetime1, outcome.clockText);
        applyTickOutcome(outcome);
    }
    armNextTick();
}

void TfShutDown1::applyTickOutcome(const TickOutcome &outcome)
{
    if (outcome.fire) {
        TraceMark("firing-tick", m_tickTraced);
        // The action goes out first, on time; the overlay that the stop hides and the
        // reminder of this last tick follow it.
        FireOnStop = true;
        rbtnStartOrStop1->click();
        if (fMessage1)
            fMessage1->PaintRemaining(outcome.remainingText);
        applyReminder(outcome);
        RzTrayIcon1->setHint(outcome.trayHint);
        return;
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

void TfShutDown1::applyReminder(const TickOutcome &outcome)
{
    if (outcome.playSound && m_services.reminderSound)
        m_services.reminderSound->play(false);
    if (outcome.flash && m_services.flasher)
        m_services.flasher->flash();
}

} // namespace veltrano
