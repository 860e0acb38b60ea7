#include "RunningCopy.h"

#include "SessionInstance.h"
#include "Terminal.h"
#include "TfShutDown1.h"
#include "Trace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

namespace veltrano {
namespace {

const QString AppId = QStringLiteral(VELTRANO_APP_ID);

// How long a launch waits for a copy that is starting or quitting.
constexpr int SettleTimeoutMs = 20000;
constexpr int RetryPauseMs = 50;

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
    case ResidentQuery::Postpone:
        return {InstanceCall::Postpone, {}, {}, request.minutes};
    case ResidentQuery::Snooze:
        return {InstanceCall::Snooze, {}, {}, request.minutes};
    case ResidentQuery::None:
        break;
    }
    if (request.isEmpty())
        return {InstanceCall::Show, {}, launchActivation()};
    return {InstanceCall::Apply, arguments.mid(1), launchActivation()};
}

QString line(const QString &text)
{
    const QString printable = PrintableAnswerText(text);
    return printable.isEmpty() || printable.endsWith(u'\n') ? printable : printable + u'\n';
}

int printAnswer(const InstanceRequest &request, const InstanceAnswer &answer)
{
    if (request.call == InstanceCall::Status && answer.status == 0)
        WriteToTerminal(line(ScheduleText(ScheduleFromMap(answer.schedule))), line(answer.message));
    else if (request.call != InstanceCall::Show && request.call != InstanceCall::Apply && answer.status == 0)
        WriteToTerminal(line(answer.message), {});
    else
        WriteToTerminal({}, line(answer.message));
    return answer.status;
}

// Gives the session up the moment the application is asked to quit, before windows close.
class ReleaseOnQuit final : public QObject
{
public:
    ReleaseOnQuit(InstanceServer &server, QObject *parent)
        : QObject(parent)
        , m_server(server)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Quit)
            m_server.release();
        return QObject::eventFilter(watched, event);
    }

private:
    InstanceServer &m_server;
};

} // namespace

std::optional<int> SettleSessionCopy(InstanceServer &server, const QStringList &arguments,
                                     const CommandLineRequest &request)
{
    const bool query = request.query != ResidentQuery::None;
    const InstanceRequest instanceRequest = requestFor(arguments, request);
    const QDeadlineTimer deadline(SettleTimeoutMs);
    for (;;) {
        // A question is never a reason to start a copy.
        if (!query) {
            const InstanceClaim claim = server.claim(AppId);
            if (claim.outcome == InstanceClaim::Outcome::Claimed)
                return std::nullopt;
            if (claim.outcome == InstanceClaim::Outcome::NoChannel) {
                WriteToTerminal({}, QStringLiteral("veltrano: %1; this copy runs alone\n").arg(claim.problem));
                return std::nullopt;
            }
        }
        TraceMark("resident-contact");
        const ResidentContact contact = ContactResident(AppId, instanceRequest);
        switch (contact.outcome) {
        case ResidentContact::Outcome::Answered:
            return printAnswer(instanceRequest, contact.answer);
        case ResidentContact::Outcome::Foreign:
            WriteToTerminal({}, QStringLiteral("veltrano: %1; not talking to it\n").arg(contact.problem));
            return ResidentQueryUnanswered;
        case ResidentContact::Outcome::NoChannel:
            WriteToTerminal({},
                            QStringLiteral("veltrano: cannot look for a running Veltrano: %1\n").arg(contact.problem));
            return ResidentQueryUnanswered;
        case ResidentContact::Outcome::NoResident:
            if (query) {
                WriteToTerminal({}, QStringLiteral("veltrano: no Veltrano runs in this session\n"));
                return ResidentQueryUnanswered;
            }
            // Gone between the claim and the call: claim again at once.
            break;
        case ResidentContact::Outcome::Retry:
            QThread::msleep(RetryPauseMs);
            break;
        }
        if (deadline.hasExpired()) {
            WriteToTerminal({},
                            QStringLiteral("veltrano: the running Veltrano neither answers nor ends; nothing was "
                                           "applied\n"));
            return ResidentQueryUnanswered;
        }
    }
}

void ServeLaterLaunches(InstanceServer &server, TfShutDown1 &window, std::function<bool()> quitPending)
{
    qApp->installEventFilter(new ReleaseOnQuit(server, &window));
    server.serve([&server, &window, quitPending = std::move(quitPending)](const InstanceRequest &request) {
        // A copy about to end must not take a run with it: the launch becomes the next copy.
        if (quitPending && quitPending()) {
            server.release();
            return QuittingAnswer();
        }
        return window.AnswerInstanceRequest(request);
    });
}

} // namespace veltrano
