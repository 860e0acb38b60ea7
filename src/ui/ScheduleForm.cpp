// Schedule input: the three modes, the spinners and pickers with their refusals, the target
// texts, the bounds of the reminder lead minutes, and the inputs as a typed schedule both ways.
#include "ScheduleForm.h"

#include "Clock.h"
#include "DateTimeText.h"
#include "FittedText.h"
#include "NoticeBox.h"
#include "ScheduleRules.h"
#include "WarningRules.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>

namespace veltrano {
namespace {

// Reads the typed text, not value(), which can still hold an earlier number during an edit. "7"
// with spaces round it gives 7; an emptied box gives no number, because toInt fails on empty text.
std::optional<int> spinnerNumber(const QSpinBox *spinner)
{
    bool ok = false;
    const int value = spinner->cleanText().trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// The progress text's largest size is the target label's; it shrinks to this before it wraps.
constexpr int ProgressLargestPixels = 24;
constexpr int ProgressSmallestPixels = 12;

// Nothing is wired here: until connectInputs runs, changes to the controls reach no handler. The
// clock is kept by reference, so it must outlive the form; the window owns the form as its QObject
// parent.
ScheduleForm::ScheduleForm(const ScheduleControls &controls, const Clock &clock, const ConditionWatches &watches,
                           RunningPrograms *programs, QWidget *window)
    : QObject(window)
    , c(controls)
    , m_conditions(new ConditionRow(controls.condition, watches, programs, this))
    , m_clock(clock)
    , m_window(window)
{
}

// Call once, as a second call would make each handler run twice per edit. The radio buttons are
// wired by clicked, which setChecked does not emit, so show() can switch modes without the click
// handlers. The spinners use textChanged, so half-typed text arrives too.
void ScheduleForm::connectInputs()
{
    connect(c.rbtn1, &QRadioButton::clicked, this, &ScheduleForm::rbtn1Click);
    connect(c.rbtn2, &QRadioButton::clicked, this, &ScheduleForm::rbtn2Click);
    connect(c.rbtn3, &QRadioButton::clicked, this, &ScheduleForm::rbtn3Click);
    m_conditions->connectInputs();
    connect(m_conditions, &ConditionRow::edited, this, &ScheduleForm::onConditionEdited);
    connect(c.dtpDate1, &QDateEdit::dateChanged, this, &ScheduleForm::dtpDate1Change);
    connect(c.dtpTime1, &QTimeEdit::timeChanged, this, &ScheduleForm::dtpTime1Change);
    connect(c.seHour1, &QSpinBox::textChanged, this, &ScheduleForm::seHour1Change);
    connect(c.seMinute1, &QSpinBox::textChanged, this, &ScheduleForm::seMinute1Change);
}

ActionKind ScheduleForm::chosenAction() const
{
    // Each entry of the list carries its action.
    const QVariant kind = c.cbxShutdownItem1->currentData();
    // With no current entry the data is invalid, and the action falls back to the alarm.
    return kind.isValid() ? static_cast<ActionKind>(kind.toInt()) : ActionKind::Alarm;
}

void ScheduleForm::SetInputsEnabled(bool enabled)
{
    c.rbtn1->setEnabled(enabled);
    c.rbtn2->setEnabled(enabled);
    c.rbtn3->setEnabled(enabled);
    // Opening restores only the chosen mode's inputs, so a radio button must already be checked
    // for its fields to open.
    c.seHour1->setEnabled(enabled && c.rbtn1->isChecked());
    c.seMinute1->setEnabled(enabled && c.rbtn1->isChecked());
    c.dtpDate1->setEnabled(enabled && c.rbtn2->isChecked());
    c.dtpTime1->setEnabled(enabled && c.rbtn2->isChecked());
    m_conditions->setEnabled(enabled && c.rbtn3->isChecked());
}

std::optional<QDateTime> ScheduleForm::pickedTarget() const
{
    // The pickers hold a valid date, and a time whose minute is the target's.
    const QTime time = c.dtpTime1->time();
    // Seconds are dropped: 14:30:45 in the picker becomes a target of 14:30:00.
    const QDateTime target(c.dtpDate1->date(), QTime(time.hour(), time.minute()));
    return target.isValid() ? std::optional<QDateTime>(target) : std::nullopt;
}

RunSchedule ScheduleForm::schedule() const
{
    RunSchedule schedule;
    schedule.action = chosenAction();
    // True for a run on a condition as well, since only the at-time button clears it. Readers must
    // test for a condition before they look at this flag.
    schedule.countdown = !c.rbtn2->isChecked();
    schedule.length = {c.seHour1->value(), c.seMinute1->value()};
    // Length and target are filled in whichever mode is chosen; an unusable target becomes an
    // invalid QDateTime.
    schedule.target = pickedTarget().value_or(QDateTime());
    if (c.rbtn3->isChecked())
        schedule.condition = m_conditions->condition();
    return schedule;
}

void ScheduleForm::show(const RunSchedule &schedule)
{
    if (chosenAction() != schedule.action) {
        c.cbxShutdownItem1->setCurrentIndex(c.cbxShutdownItem1->findData(static_cast<int>(schedule.action)));
        Q_EMIT actionShown();
    }
    // The condition is tested first because schedule() also sets countdown for such a run.
    QRadioButton *mode = schedule.onCondition() ? c.rbtn3 : schedule.countdown ? c.rbtn1 : c.rbtn2;
    const bool modeChanges = !mode->isChecked();
    if (modeChanges) {
        // No click handler follows setChecked, so the view is applied by hand. rbtn2Click would
        // also have put the current time into the pickers.
        mode->setChecked(true);
        ApplyModeView();
    }
    if (schedule.onCondition()) {
        m_conditions->show(schedule.condition);
        onConditionEdited();
        return;
    }
    if (schedule.countdown) {
        // Compared with what the spinners show: a half-typed one is set back to the number.
        if (spinnerNumber(c.seHour1) == schedule.length.hours && spinnerNumber(c.seMinute1) == schedule.length.minutes)
            return;
        {
            // Set without the spinners' own handlers, whose refusals are message boxes.
            const QSignalBlocker hourBlocker(c.seHour1);
            const QSignalBlocker minuteBlocker(c.seMinute1);
            c.seHour1->setValue(schedule.length.hours);
            c.seMinute1->setValue(schedule.length.minutes);
        }
        // The blocked handlers would have refreshed these, so the digits and the lead's bounds are
        // brought up to date here.
        ShowDurationDigits();
        UpdateReminderRange();
        return;
    }
    // After a mode change an equal target is not enough to stop: the label and the lead's bounds
    // may still belong to the earlier mode.
    if (!modeChanges && pickedTarget() == schedule.target)
        return;
    setPickersQuietly(schedule.target);
    UpdateTargetTime();
    UpdateReminderRange();
}

// Sets which inputs are open and which display stands in the digits' place from the checked button
// alone. The reminder's bounds are left to the callers.
void ScheduleForm::ApplyModeView()
{
    const bool countdown = c.rbtn1->isChecked();
    const bool atTime = c.rbtn2->isChecked();
    const bool onCondition = c.rbtn3->isChecked();
    c.seHour1->setEnabled(countdown);
    c.seMinute1->setEnabled(countdown);
    for (QLabel *label : {c.lblHour1, c.lblColon1, c.lblMinute1, c.lblColon2, c.lblSecond1})
        label->setVisible(countdown);
    c.dtpDate1->setEnabled(atTime);
    c.dtpTime1->setEnabled(atTime);
    c.lblDedatetime1->setVisible(atTime);
    m_conditions->setEnabled(onCondition);
    c.lblProgress1->setVisible(onCondition);
    if (onCondition)
        ShowProgressText(m_conditions->previewText());
}

void ScheduleForm::rbtn1Click()
{
    ApplyModeView();
    // Switching between countdown and at-time keeps the user's lead; only bounds left over from a
    // condition are replaced.
    if (m_leadForCondition)
        UpdateReminderRange();
}

void ScheduleForm::rbtn2Click()
{
    // Each click starts again from the current time, even when this mode is already chosen. It is
    // set quietly so that the pickers' handlers cannot answer with a notice.
    setPickersQuietly(m_clock.now());
    UpdateTargetTime();
    ApplyModeView();
    if (m_leadForCondition)
        UpdateReminderRange();
}

void ScheduleForm::rbtn3Click()
{
    ApplyModeView();
    UpdateReminderRange();
}

void ScheduleForm::onConditionEdited()
{
    // While a run counts down in the digits the progress label is hidden, and the preview must not
    // be recomputed for it. isHidden looks at the label's own state, so a window hidden in the
    // tray does not stop the update.
    if (c.rbtn3->isChecked() && !c.lblProgress1->isHidden())
        ShowProgressText(m_conditions->previewText());
}

void ScheduleForm::ShowConditionProgress(bool progress)
{
    for (QLabel *label : {c.lblHour1, c.lblColon1, c.lblMinute1, c.lblColon2, c.lblSecond1})
        label->setVisible(!progress);
    c.lblProgress1->setVisible(progress);
}

void ScheduleForm::ShowProgressText(const QString &text)
{
    ShowFittedText(c.lblProgress1, text, ProgressLargestPixels, ProgressSmallestPixels);
}

void ScheduleForm::setPickersQuietly(const QDateTime &moment)
{
    const QSignalBlocker dateBlocker(c.dtpDate1);
    const QSignalBlocker timeBlocker(c.dtpTime1);
    c.dtpDate1->setDate(moment.date());
    c.dtpTime1->setTime(moment.time());
}

void ScheduleForm::UpdateTargetTime()
{
    // FormatDateTime is given a whole moment, so the time is attached to a fixed day that the
    // hour-minute pattern does not print. A pick of 2030-05-06 and 07:08 is kept as "2030-05-06
    // 07:08" and shown with ":00" added.
    const QString text = FormatDateTime(c.dtpDate1->date().startOfDay(), DateTimePattern::Date) + u' '
        + FormatDateTime(QDateTime(QDate(2000, 1, 1), c.dtpTime1->time()), DateTimePattern::HourMinute);
    c.lblDedatetime1->setText(text + QStringLiteral(":00"));
    c.lblDedatetime1->adjustSize();
    m_targetMinuteText = text;
}

void ScheduleForm::dtpDate1Change()
{
    const QDate today = m_clock.now().date();
    // Only the day is judged here; the time handler judges date and time together.
    if (!IsTargetDateAccepted(c.dtpDate1->date(), today)) {
        {
            // Without the blocker setDate would call this handler again. Its scope ends before the
            // notice opens, so the picker's signals are live again by then.
            const QSignalBlocker blocker(c.dtpDate1);
            c.dtpDate1->setDate(today);
        }
        ShowNotice(m_window, TargetTooSoonText());
    } else {
        UpdateReminderRange();
    }
    UpdateTargetTime();
}

void ScheduleForm::dtpTime1Change()
{
    const QDateTime now = m_clock.now();
    const std::optional<QDateTime> target = pickedTarget();
    if (!target || !IsTargetTimeAccepted(*target, now)) {
        {
            const QSignalBlocker blocker(c.dtpTime1);
            c.dtpTime1->setTime(now.time());
        }
        ShowNotice(m_window, TargetTooSoonText());
    } else {
        UpdateReminderRange();
    }
    // Runs after a refusal too, so that the label shows what the picker was set back to.
    UpdateTargetTime();
}

void ScheduleForm::seHour1Change()
{
    onSpinnerChange(c.seHour1);
}

void ScheduleForm::seMinute1Change()
{
    onSpinnerChange(c.seMinute1);
}

void ScheduleForm::onSpinnerChange(QSpinBox *spinner)
{
    // An emptied box is an edit in progress, not a length of zero, so it draws no refusal.
    if (spinner->cleanText().trimmed().isEmpty())
        return;
    // The other spinner may be half-edited; wait until both hold numbers.
    if (!spinnerNumber(c.seHour1) || !spinnerNumber(c.seMinute1))
        return;
    // Comes before the digits because it may correct the minutes that they show.
    CheckMinimumDuration();
    ShowDurationDigits();
}

void ScheduleForm::CheckMinimumDuration()
{
    if (!IsCountdownDurationValid(spinnerNumber(c.seHour1).value_or(0), spinnerNumber(c.seMinute1).value_or(0))) {
        // The hours stay as they are. Once the inputs are wired, a changed minute text runs
        // seMinute1Change inside this call, so digits and bounds follow before the notice appears.
        c.seMinute1->setValue(1);
        ShowNotice(m_window, DurationTooShortText());
    }
    UpdateReminderRange();
}

void ScheduleForm::ShowDurationDigits()
{
    const std::optional<int> hours = spinnerNumber(c.seHour1);
    const std::optional<int> minutes = spinnerNumber(c.seMinute1);
    if (!hours || !minutes)
        return;
    c.lblHour1->setText(FormatTwoDigits(*hours));
    c.lblHour1->adjustSize();
    c.lblMinute1->setText(FormatTwoDigits(*minutes));
    c.lblMinute1->adjustSize();
}

// Turns the chosen mode into minutes remaining and lets ReminderRangeFor decide the lead's maximum
// and value. A half-typed number or an unusable target returns early, leaving the old bounds and
// m_leadForCondition untouched.
void ScheduleForm::UpdateReminderRange()
{
    qint64 remaining = 0;
    if (c.rbtn1->isChecked()) {
        const std::optional<int> hours = spinnerNumber(c.seHour1);
        const std::optional<int> minutes = spinnerNumber(c.seMinute1);
        if (!hours || !minutes)
            return;
        // 2 hours 5 minutes give 125.
        remaining = qint64(*hours) * 60 + *minutes;
    }
    if (c.rbtn2->isChecked()) {
        const std::optional<QDateTime> target = pickedTarget();
        if (!target)
            return;
        remaining = RemainingMinutes(*target, m_clock.now());
    }
    // A met condition leaves the warning minute: the reminder can cover that.
    m_leadForCondition = c.rbtn3->isChecked();
    if (m_leadForCondition)
        remaining = WarningLeadSeconds / 60;
    const ReminderRange range = ReminderRangeFor(remaining);
    // The range goes first because setValue clamps to the current one: under an old maximum of 5,
    // a new value of 10 would end as 5. Any lead the user had set is overwritten.
    c.seLMinute1->setRange(0, range.maximum);
    c.seLMinute1->setValue(range.value);
}

} // namespace veltrano
