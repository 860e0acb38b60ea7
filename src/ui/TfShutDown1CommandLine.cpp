// The command line's requests: a typed schedule from core, shown in the inputs and started as
// the start button starts it; the window left in the tray.
#include "TfShutDown1.h"

#include "Clock.h"
#include "RunModel.h"
#include "RunRequest.h"
#include "ScheduleForm.h"
#include "ScheduleRules.h"
#include "TrayIcon.h"

namespace veltrano {

StartUpOutcome TfShutDown1::ApplyCommandLine(const CommandLineRequest &request)
{
    StartUpOutcome outcome;
    const RunRequestOutcome run = ResolveRunRequest(request, m_form->schedule(), m_services.clock->now());
    // The inputs show what was asked, also when its start is refused, as after a click.
    m_form->show(run.schedule);
    QString refusal;
    if (request.start && (!run.start || !m_run->start(run.schedule, &refusal))) {
        outcome.notice = refusal.isEmpty() ? StartRefusalText() : refusal;
        QString reason = outcome.notice;
        reason.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        outcome.message = QStringLiteral("veltrano: --start refused:\n") + reason + u'\n';
        outcome.exit = CommandLineRefused;
        return outcome;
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
