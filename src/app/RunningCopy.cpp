#include "RunningCopy.h"

#include "SessionInstance.h"
#include "Terminal.h"
#include "TfShutDown1.h"

namespace veltrano {
namespace {

const QString AppId = QStringLiteral(VELTRANO_APP_ID);

// The launcher's proof that the user started this launch, handed on so that the running
// copy may take the focus in the user's name and end the launcher's busy cursor.
QString launchActivation()
{
    const QString startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    return startupId.isEmpty() ? qEnvironmentVariable("XDG_ACTIVATION_TOKEN") : startupId;
}

InstanceRequest requestFor(const QStringList &arguments, const CommandLineRequest &request)
{
    switch (request.query) {
    case ResidentQuery::Status:
        return {InstanceCall::Status, {}};
    case ResidentQuery::Cancel:
        return {InstanceCall::Cancel, {}};
    case ResidentQuery::None:
        break;
    }
    if (request.isEmpty())
        return {InstanceCall::Show, {}, launchActivation()};
    return {InstanceCall::Apply, arguments.mid(1), launchActivation()};
}

QString line(const QString &text)
{
    return text.isEmpty() || text.endsWith(u'\n') ? text : text + u'\n';
}

} // namespace

std::optional<int> HandToRunningCopy(const QStringList &arguments, const CommandLineRequest &request, bool *channel)
{
    const bool query = request.query != ResidentQuery::None;
    const InstanceRequest instanceRequest = requestFor(arguments, request);
    const ResidentContact contact = ContactResident(AppId, instanceRequest);
    *channel = contact.outcome != ResidentContact::Outcome::NoChannel;
    switch (contact.outcome) {
    case ResidentContact::Outcome::Answered: {
        const InstanceAnswer &answer = contact.answer;
        if (instanceRequest.call == InstanceCall::Status && answer.status == 0)
            WriteToTerminal(ScheduleText(ScheduleFromMap(answer.schedule)), line(answer.message));
        else if (instanceRequest.call == InstanceCall::Cancel && answer.status == 0)
            WriteToTerminal(line(answer.message), {});
        else
            WriteToTerminal({}, line(answer.message));
        return answer.status;
    }
    case ResidentContact::Outcome::NoResident:
        if (!query)
            return std::nullopt;
        WriteToTerminal({}, QStringLiteral("veltrano: no Veltrano runs in this session\n"));
        return ResidentQueryUnanswered;
    case ResidentContact::Outcome::NoChannel:
        if (query) {
            WriteToTerminal({}, QStringLiteral("veltrano: cannot look for a running Veltrano: %1\n").arg(contact.problem));
            return ResidentQueryUnanswered;
        }
        WriteToTerminal({}, QStringLiteral("veltrano: %1; this copy runs alone\n").arg(contact.problem));
        return std::nullopt;
    }
    return std::nullopt;
}

void ServeLaterLaunches(InstanceServer &server, TfShutDown1 &window)
{
    server.serve(AppId, [&window](const InstanceRequest &request) { return window.AnswerInstanceRequest(request); });
}

} // namespace veltrano
