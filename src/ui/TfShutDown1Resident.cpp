// The running copy's answers to later launches and scripts: options applied as if the
// program had been started with them, the schedule told, the run stopped.
#include "TfShutDown1.h"

#include "Clock.h"
#include "DateTimeText.h"
#include "ProgramState.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>

namespace veltrano {
namespace {

const QString RunGoing = QStringLiteral(
    "veltrano: a schedule is already running (veltrano --status tells which); stop it first with veltrano "
    "--cancel or the stop button\n");

InstanceAnswer applyArguments(TfShutDown1 &window, const QStringList &arguments, const QString &activation)
{
    const CommandLineParse parse = ParseCommandLine(QStringList{QStringLiteral("veltrano")} + arguments,
                                                    QCoreApplication::applicationVersion());
    if (parse.exit)
        return {*parse.exit, parse.output + parse.error, {}};
    const CommandLineRequest &request = parse.request;
    if (request.query != ResidentQuery::None) {
        return {CommandLineRefused, QStringLiteral("veltrano: --status and --cancel are methods of their own\n"),
                {}};
    }
    // While a run goes, the schedule's inputs and the start are locked, as in the window;
    // nothing of the request is applied then. The action's list stays open, as in the window.
    if (Running && (request.countdown || request.atTime || request.start))
        return {CommandLineRefused, RunGoing, {}};
    const StartUpOutcome outcome = window.ApplyCommandLine(request);
    if (outcome.exit)
        return {*outcome.exit, outcome.message, {}};
    // Shown unless --hidden and a tray to find it in.
    if (outcome.show)
        window.BringToUser(activation);
    return {0, outcome.message, {}};
}

} // namespace

InstanceAnswer TfShutDown1::AnswerInstanceRequest(const InstanceRequest &request)
{
    switch (request.call) {
    case InstanceCall::Show:
        BringToUser(request.activation);
        return {};
    case InstanceCall::Apply:
        return applyArguments(*this, request.arguments, request.activation);
    case InstanceCall::Status:
        return {0, {}, ScheduleToMap(CurrentSchedule())};
    case InstanceCall::Cancel:
        if (!Running)
            return {ResidentQueryUnanswered, QStringLiteral("veltrano: nothing is scheduled, so nothing was stopped\n"),
                    {}};
        rbtnStartOrStop1Click();
        return {0, QStringLiteral("veltrano: the schedule was stopped\n"), {}};
    }
    return {};
}

ScheduleStatus TfShutDown1::CurrentSchedule() const
{
    ScheduleStatus status;
    if (!Running)
        return status;
    status.running = true;
    status.action = cbxShutdownItem1->currentText();
    const QDateTime now = m_services.clock->now();
    if (rbtn1->isChecked()) {
        status.countdown = true;
        const qint64 leftMs = qMax<qint64>(0, m_deadlineBootMs - m_services.clock->bootMs());
        status.secondsLeft = (leftMs + 999) / 1000;
        status.firesAt = now.addMSecs(leftMs);
    } else {
        status.countdown = false;
        const DateTimeParseResult parsed = ParseDateTimeText(TargetMinuteText);
        if (parsed.value) {
            status.firesAt = parsed.value->toQDateTime();
            status.secondsLeft = qMax<qint64>(0, now.secsTo(status.firesAt));
        }
    }
    // Whole seconds, as the countdown shows them.
    status.firesAt = status.firesAt.addMSecs(-status.firesAt.time().msec());
    return status;
}

} // namespace veltrano
