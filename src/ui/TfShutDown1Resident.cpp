// The running copy's answers to later launches and scripts: options applied as if the
// program had been started with them, the run told and stopped through the run model.
#include "TfShutDown1.h"

#include "NoticeBox.h"
#include "RunModel.h"
#include "StartWhenParameters.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace veltrano {
namespace {

const QString RunGoing = QStringLiteral(
    "veltrano: a schedule is already running (veltrano --status tells which); stop it first with veltrano "
    "--cancel or the stop button\n");
const QString RunGoingNotice = QStringLiteral("计划正在运行，请先停止当前计划。");

// A refusal is shown where the user looks: the window comes up with the box the window's own
// button would show. The caller has its answer first; the box waits for the user.
void showRefusalLater(TfShutDown1 &window, const QString &notice, const QString &activation)
{
    QTimer::singleShot(0, &window, [window = QPointer<TfShutDown1>(&window), notice, activation] {
        if (!window)
            return;
        window->BringToUser(activation);
        ShowNotice(window, notice);
    });
}

// A request of the command line's, forwarded or from StartWhen, applied as the window's own.
InstanceAnswer applyRequest(TfShutDown1 &window, const CommandLineRequest &request, const QString &activation)
{
    // While a run goes, the schedule's inputs and the start are locked, as in the window;
    // nothing of the request is applied then. The action's list stays open, as in the window.
    if (window.run().isRunning() && (request.countdown || request.atTime || request.condition || request.start)) {
        showRefusalLater(window, RunGoingNotice, activation);
        return {CommandLineRefused, RunGoing, {}};
    }
    const StartUpOutcome outcome = window.ApplyCommandLine(request);
    if (outcome.exit) {
        if (!outcome.notice.isEmpty())
            showRefusalLater(window, outcome.notice, activation);
        return {*outcome.exit, outcome.message, {}};
    }
    // Shown unless --hidden and a tray to find it in.
    if (outcome.show)
        window.BringToUser(activation);
    return {0, outcome.message, {}};
}

InstanceAnswer applyArguments(TfShutDown1 &window, const QStringList &arguments, const QString &activation)
{
    const CommandLineParse parse =
        ParseCommandLine(QStringList{QStringLiteral("veltrano")} + arguments, QCoreApplication::applicationVersion());
    if (parse.exit)
        return {*parse.exit, parse.output + parse.error, {}};
    if (parse.request.query != ResidentQuery::None) {
        return {CommandLineRefused,
                QStringLiteral("veltrano: --status, --cancel, --postpone and --snooze are methods of their own\n"),
                {}};
    }
    return applyRequest(window, parse.request, activation);
}

InstanceAnswer startOnCondition(TfShutDown1 &window, const InstanceRequest &request)
{
    QString problem;
    const std::optional<CommandLineRequest> asked = ReadConditionStart(request.start, &problem);
    if (!asked)
        return ConditionStartRefusal(problem);
    return applyRequest(window, *asked, request.activation);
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
        return {0, {}, ScheduleToMap(m_run->status())};
    case InstanceCall::Cancel: {
        const bool running = m_run->isRunning();
        const bool ringing = m_run->isAlarmRinging();
        if (!m_run->cancel())
            return {ResidentQueryUnanswered,
                    QStringLiteral("veltrano: nothing is scheduled, so nothing was stopped\n"),
                    {}};
        QString message = running ? QStringLiteral("veltrano: the schedule was stopped\n") : QString();
        if (ringing)
            message += QStringLiteral("veltrano: the alarm was stopped\n");
        return {0, message, {}};
    }
    case InstanceCall::Postpone:
        return m_run->postpone(request.minutes);
    case InstanceCall::Snooze:
        return m_run->snooze(request.minutes);
    case InstanceCall::StartWhen:
        return startOnCondition(*this, request);
    }
    return {};
}

} // namespace veltrano
