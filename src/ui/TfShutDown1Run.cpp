// Run control: the start/stop button and the timer hand the run to the model, and the
// settings page hands it the reminder options; the run presenter shows what the model says.
#include "TfShutDown1.h"

#include "ConditionRules.h"
#include "NoticeBox.h"
#include "RunModel.h"
#include "ScheduleForm.h"
#include "ScheduleRules.h"
#include "WarningRules.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>

namespace veltrano {

bool TfShutDown1::IsScheduleValid()
{
    return (rbtn1->isChecked() || rbtn2->isChecked() || rbtn3->isChecked()) && m_run->accepts(m_form->schedule());
}

void TfShutDown1::rbtnStartOrStop1Click()
{
    if (m_run->isRunning()) {
        m_run->stop();
        return;
    }
    const RunSchedule schedule = m_form->schedule();
    QString refusal;
    if (IsScheduleValid() && m_run->start(schedule, &refusal))
        return;
    // A condition's refusal says what is wrong with it; the clock modes' is the one text.
    if (refusal.isEmpty())
        refusal = m_run->refusal(schedule);
    ShowNotice(this, refusal.isEmpty() ? StartRefusalText() : refusal);
}

void TfShutDown1::TrayPostponeClick()
{
    // Refused while the run waits for its condition (nothing to postpone yet) or past the digits.
    const bool waiting = m_run->isWaitingForCondition() && !m_run->isWarning();
    if (m_run->postpone(PostponeButtonMinutes).status == CommandLineRefused)
        ShowNotice(this, waiting ? PostponeWhileWaitingNotice() : PostponeBeyondDigitsNotice());
}

void TfShutDown1::Timer1Timer()
{
    m_run->tick();
}

void TfShutDown1::cbxLMinute1Click()
{
    const bool on = cbxLMinute1->isChecked();
    seLMinute1->setEnabled(on);
    cbxLMinuteSound1->setEnabled(on);
    cbxScreen1->setEnabled(on);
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

} // namespace veltrano
