#pragma once

#include "ActionKind.h"
#include "ConditionRow.h"
#include "RunSchedule.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QWidget;

namespace veltrano {

class Clock;

// The schedule page's inputs and the displays they drive, made and laid out by the window.
struct ScheduleControls
{
    QComboBox *cbxShutdownItem1 = nullptr;
    QRadioButton *rbtn1 = nullptr;
    QRadioButton *rbtn2 = nullptr;
    QSpinBox *seHour1 = nullptr;
    QSpinBox *seMinute1 = nullptr;
    QDateEdit *dtpDate1 = nullptr;
    QTimeEdit *dtpTime1 = nullptr;
    QLabel *lblHour1 = nullptr;
    QLabel *lblMinute1 = nullptr;
    QLabel *lblSecond1 = nullptr;
    QLabel *lblColon1 = nullptr;
    QLabel *lblColon2 = nullptr;
    QLabel *lblDedatetime1 = nullptr;
    QSpinBox *seLMinute1 = nullptr; // the reminder lead, whose bounds follow the schedule
    // The third mode: runs on a condition, and what stands in the digits' place for them.
    QRadioButton *rbtn3 = nullptr;
    ConditionControls condition;
    QLabel *lblProgress1 = nullptr;
};

// The schedule's inputs as a typed schedule, both ways: read for a start, and set to show one
// (a run however it started, or a request's draft): a countdown, an at-time or, with the third
// radio button, a condition. The handlers answer the user's edits, with the refusals as
// message boxes over the window.
class ScheduleForm final : public QObject
{
    Q_OBJECT

public:
    ScheduleForm(const ScheduleControls &controls, const Clock &clock, const ConditionWatches &watches,
                 RunningPrograms *programs, QWidget *window);

    // Wires the inputs' changes to the handlers below.
    void connectInputs();

    RunSchedule schedule() const;
    ActionKind chosenAction() const;
    // Sets the inputs to schedule without their refusals; what already shows it stays as it is.
    void show(const RunSchedule &schedule);
    // Locks or opens the inputs of the chosen mode (the action list stays open).
    void SetInputsEnabled(bool enabled);

    // The at-time target to the minute, "yyyy-MM-dd HH:mm", as the target label last showed
    // it; empty until the at-time mode is first chosen.
    const QString &TargetMinuteText() const { return m_targetMinuteText; }

    void ApplyModeView();
    void rbtn1Click();
    void rbtn2Click();
    void rbtn3Click();
    // A run on a condition: its progress text (true) or its digits (false) in the digits' place.
    void ShowConditionProgress(bool progress);
    // Shows text in the digits' place, in a font that fits the page.
    void ShowProgressText(const QString &text);
    void UpdateTargetTime();
    void dtpDate1Change();
    void dtpTime1Change();
    void seHour1Change();
    void seMinute1Change();
    void CheckMinimumDuration();
    void ShowDurationDigits();
    void UpdateReminderRange();

Q_SIGNALS:
    // show() chose another entry of the action list.
    void actionShown();

private:
    std::optional<QDateTime> pickedTarget() const;
    // Sets both pickers without their change handlers and refusals.
    void setPickersQuietly(const QDateTime &moment);
    void onSpinnerChange(QSpinBox *spinner);
    void onConditionEdited();

    ScheduleControls c;
    ConditionRow *m_conditions;
    // The lead's bounds were last set for the warning minute of a run on a condition.
    bool m_leadForCondition = false;
    const Clock &m_clock;
    QWidget *m_window;
    QString m_targetMinuteText;
};

} // namespace veltrano
