// The command line's requests: the inputs filled as a user fills them, the start button
// pressed, the window left in the tray.
#include "TfShutDown1.h"

#include "Clock.h"
#include "RunModel.h"
#include "TrayIcon.h"

#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace veltrano {

StartUpOutcome TfShutDown1::ApplyCommandLine(const CommandLineRequest &request)
{
    StartUpOutcome outcome;
    if (request.action) {
        cbxShutdownItem1->setCurrentIndex(static_cast<int>(*request.action));
        cbxShutdownItem1Change();
    }
    if (request.countdown) {
        // No step may read as 0 h 0 min, which the spinners refuse with a message box: the
        // spinner that stays above 0 goes first.
        rbtn1->setChecked(true);
        rbtn1Click();
        if (request.countdown->minutes > 0) {
            seMinute1->setValue(request.countdown->minutes);
            seHour1->setValue(request.countdown->hours);
        } else {
            seHour1->setValue(request.countdown->hours);
            seMinute1->setValue(request.countdown->minutes);
        }
    }
    if (request.atTime) {
        rbtn2->setChecked(true);
        rbtn2Click();
        // The pickers' own refusals are message boxes; a target too near is refused by the
        // start, as for a click.
        setPickersQuietly(ResolveAtTime(*request.atTime, m_services.clock->now()));
        UpdateTargetTime();
        UpdateReminderRange();
    }
    if (request.start) {
        if (!IsScheduleValid() || !m_run->start(scheduleFromInputs())) {
            QString reason = StartRefusalText();
            outcome.notice = reason;
            reason.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            outcome.message = QStringLiteral("veltrano: --start refused:\n") + reason + u'\n';
            outcome.exit = CommandLineRefused;
            return outcome;
        }
    }
    if (request.hidden) {
        // Without a tray the hidden window could not be brought back. Nothing is shown
        // yet, so the tray's look-up can be waited for.
        RzTrayIcon1->waitForHosts();
        if (RzTrayIcon1->isAvailable()) {
            outcome.show = false;
        } else {
            outcome.message =
                QStringLiteral("veltrano: --hidden: no system tray is available, so the window is shown instead\n");
        }
    }
    return outcome;
}

} // namespace veltrano
