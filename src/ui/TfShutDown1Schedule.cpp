// Schedule input: the two modes, the spinners and pickers with their refusals, the target
// texts, the bounds of the reminder lead minutes, and the inputs as a typed schedule both ways
// (read for a start; mirrored from a run or a request).
#include "TfShutDown1.h"

#include "Clock.h"
#include "DateTimeText.h"
#include "NoticeBox.h"
#include "ProgramState.h"
#include "ScheduleRules.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>

namespace veltrano {
namespace {

// Reads the text in the field instead of value(), so an emptied spinner gives nullopt and not a
// number the user has just deleted.
std::optional<int> spinnerNumber(const QSpinBox *spinner)
{
    bool ok = false;
    const int value = spinner->cleanText().trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<QDateTime> TfShutDown1::pickedTarget() const
{
    // Going through text fixes the seconds at 00: a picker holding 14:30:45 yields 14:30:00. The
    // year 2000 date only carries the time into the formatter.
    const QString text = FormatDateTime(dtpDate1->date().startOfDay(), DateTimePattern::Date) + u' '
        + FormatDateTime(QDateTime(QDate(2000, 1, 1), dtpTime1->time()), DateTimePattern::HourMinute)
        + QStringLiteral(":00");
    const DateTimeParseResult parsed = ParseDateTimeText(text);
    if (!parsed.value)
        return std::nullopt;
    return parsed.value->toQDateTime();
}

RunSchedule TfShutDown1::scheduleFromInputs() const
{
    RunSchedule schedule;
    schedule.action = chosenAction();
    schedule.countdown = !rbtn2->isChecked();
    schedule.length = {seHour1->value(), seMinute1->value()};
    schedule.target = pickedTarget().value_or(QDateTime());
    return schedule;
}

void TfShutDown1::showSchedule(const RunSchedule &schedule)
{
    if (chosenAction() != schedule.action) {
        cbxShutdownItem1->setCurrentIndex(cbxShutdownItem1->findData(static_cast<int>(schedule.action)));
        cbxShutdownItem1Change();
    }
    const bool modeChanges = schedule.countdown != rbtn1->isChecked();
    if (modeChanges) {
        (schedule.countdown ? rbtn1 : rbtn2)->setChecked(true);
        ApplyModeView();
    }
    if (schedule.countdown) {
        // Compared with what the spinners show: a half-typed one is set back to the number.
        if (spinnerNumber(seHour1) == schedule.length.hours && spinnerNumber(seMinute1) == schedule.length.minutes)
            return;
        {
            // Set without the spinners' own handlers, whose refusals are message boxes.
            const QSignalBlocker hourBlocker(seHour1);
            const QSignalBlocker minuteBlocker(seMinute1);
            seHour1->setValue(schedule.length.hours);
            seMinute1->setValue(schedule.length.minutes);
        }
        ShowDurationDigits();
        UpdateReminderRange();
        return;
    }
    if (!modeChanges && pickedTarget() == schedule.target)
        return;
    setPickersQuietly(schedule.target);
    UpdateTargetTime();
    UpdateReminderRange();
}

void TfShutDown1::ApplyModeView()
{
    const bool countdown = rbtn1->isChecked();
    seHour1->setEnabled(countdown);
    seMinute1->setEnabled(countdown);
    for (QLabel *label : {lblHour1, lblColon1, lblMinute1, lblColon2, lblSecond1})
        label->setVisible(countdown);
    dtpDate1->setEnabled(!countdown);
    dtpTime1->setEnabled(!countdown);
    lblDedatetime1->setVisible(!countdown);
}

void TfShutDown1::rbtn1Click()
{
    ApplyModeView();
}

void TfShutDown1::rbtn2Click()
{
    // Each click restarts the pickers from the present moment, discarding an earlier pick. The
    // text is updated before ApplyModeView makes its label visible.
    setPickersQuietly(m_services.clock->now());
    UpdateTargetTime();
    ApplyModeView();
}

void TfShutDown1::setPickersQuietly(const QDateTime &moment)
{
    const QSignalBlocker dateBlocker(dtpDate1);
    const QSignalBlocker timeBlocker(dtpTime1);
    dtpDate1->setDate(moment.date());
    dtpTime1->setTime(moment.time());
}

void TfShutDown1::UpdateTargetTime()
{
    const QString text = FormatDateTime(dtpDate1->date().startOfDay(), DateTimePattern::Date) + u' '
        + FormatDateTime(QDateTime(QDate(2000, 1, 1), dtpTime1->time()), DateTimePattern::HourMinute);
    lblDedatetime1->setText(text + QStringLiteral(":00"));
    lblDedatetime1->adjustSize();
    // Kept without the seconds; showRunEnded takes a non-empty value as a sign that the target
    // display must be restored.
    TargetMinuteText = text;
}

void TfShutDown1::dtpDate1Change()
{
    const QDate today = m_services.clock->now().date();
    if (!IsTargetDateAccepted(dtpDate1->date(), today)) {
        {
            const QSignalBlocker blocker(dtpDate1);
            dtpDate1->setDate(today);
        }
        ShowNotice(this, TargetTooSoonText());
    } else {
        UpdateReminderRange();
    }
    UpdateTargetTime();
}

void TfShutDown1::dtpTime1Change()
{
    const QDateTime now = m_services.clock->now();
    const std::optional<QDateTime> target = pickedTarget();
    if (!target || !IsTargetTimeAccepted(*target, now)) {
        {
            const QSignalBlocker blocker(dtpTime1);
            dtpTime1->setTime(now.time());
        }
        ShowNotice(this, TargetTooSoonText());
    } else {
        UpdateReminderRange();
    }
    UpdateTargetTime();
}

void TfShutDown1::seHour1Change()
{
    onSpinnerChange(seHour1);
}

void TfShutDown1::seMinute1Change()
{
    onSpinnerChange(seMinute1);
}

void TfShutDown1::onSpinnerChange(QSpinBox *spinner)
{
    // An empty field means the user is still typing: no warning, and the old digits stay.
    if (spinner->cleanText().trimmed().isEmpty())
        return;
    // The other spinner may be half-edited; wait until both hold numbers.
    if (!spinnerNumber(seHour1) || !spinnerNumber(seMinute1))
        return;
    // The minimum is enforced first, so the digits are read from corrected fields: 0 h 0 min is
    // displayed as one minute.
    CheckMinimumDuration();
    ShowDurationDigits();
}

void TfShutDown1::CheckMinimumDuration()
{
    if (spinnerNumber(seHour1).value_or(0) == 0 && spinnerNumber(seMinute1).value_or(0) == 0) {
        seMinute1->setValue(1);
        ShowNotice(this, DurationTooShortText());
    }
    UpdateReminderRange();
}

void TfShutDown1::ShowDurationDigits()
{
    const std::optional<int> hours = spinnerNumber(seHour1);
    const std::optional<int> minutes = spinnerNumber(seMinute1);
    if (!hours || !minutes)
        return;
    lblHour1->setText(FormatTwoDigits(*hours));
    lblHour1->adjustSize();
    lblMinute1->setText(FormatTwoDigits(*minutes));
    lblMinute1->adjustSize();
}

void TfShutDown1::UpdateReminderRange()
{
    qint64 remaining = 0;
    if (rbtn1->isChecked()) {
        const std::optional<int> hours = spinnerNumber(seHour1);
        const std::optional<int> minutes = spinnerNumber(seMinute1);
        if (!hours || !minutes)
            return;
        // Total minutes: 2 h 15 min gives 135.
        remaining = qint64(*hours) * 60 + *minutes;
    }
    if (rbtn2->isChecked()) {
        const std::optional<QDateTime> target = pickedTarget();
        if (!target)
            return;
        remaining = RemainingMinutes(*target, m_services.clock->now());
    }
    const ReminderRange range = ReminderRangeFor(remaining);
    // The range goes first because setValue clamps to the current bounds: with an old maximum of
    // 5, a new value of 10 would end as 5.
    seLMinute1->setRange(0, range.maximum);
    seLMinute1->setValue(range.value);
}

void TfShutDown1::cbxLMinute1Click()
{
    // Disabling leaves the number and the ticks as they are, so they return unchanged when the
    // reminder is switched on again.
    const bool on = cbxLMinute1->isChecked();
    seLMinute1->setEnabled(on);
    cbxLMinuteSound1->setEnabled(on);
    cbxScreen1->setEnabled(on);
}

} // namespace veltrano
