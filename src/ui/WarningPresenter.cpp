/*
 * Carries the run model's warning and alarm signals to a window and, where a notifier is given, a
 * desktop notification, and carries the user's answer back. The start signals fill and present the
 * matching window, ticks refresh only the run's, and the end signals hide it and close the
 * notification. Answers from both places share one slot and one set of keys. That slot changes
 * only the model, so closing follows from the model's end signals.
 */
#include "WarningPresenter.h"

#include "ActionBlockers.h"
#include "AppServices.h"
#include "CommandLine.h"
#include "Log.h"
#include "NoticeBox.h"
#include "RunModel.h"
#include "ScheduleRules.h"
#include "WarningRules.h"
#include "WarningWindow.h"

namespace veltrano {
namespace {

const QString PostponeKey = QStringLiteral("postpone");
const QString CancelKey = QStringLiteral("cancel");
const QString SnoozeKey = QStringLiteral("snooze");
const QString StopKey = QStringLiteral("stop");

} // namespace

WarningPresenter::WarningPresenter(RunModel &run, const AppServices &services, QWidget *window)
    : QObject(window)
    , m_run(run)
    , m_services(services)
    , m_window(window)
{
    connect(&m_run, &RunModel::warningStarted, this, &WarningPresenter::showRunWarning);
    connect(&m_run, &RunModel::ticked, this, &WarningPresenter::followRunWarning);
    connect(&m_run, &RunModel::warningEnded, this, &WarningPresenter::endRunWarning);
    connect(&m_run, &RunModel::alarmStarted, this, &WarningPresenter::showAlarmWarning);
    connect(&m_run, &RunModel::alarmStopped, this, &WarningPresenter::endAlarmWarning);
    if (m_services.runWarningNotifier)
        connect(m_services.runWarningNotifier, &WarningNotifier::answered, this, &WarningPresenter::answerRun);
    if (m_services.alarmWarningNotifier)
        connect(m_services.alarmWarningNotifier, &WarningNotifier::answered, this, &WarningPresenter::answerAlarm);
}

// Defined here because the header only forward-declares WarningWindow, and unique_ptr needs the
// complete type to delete it.
WarningPresenter::~WarningPresenter() = default;

WarningWindow &WarningPresenter::runWindow()
{
    if (!m_runWindow) {
        m_runWindow = std::make_unique<WarningWindow>(
            QStringLiteral("fWarning1"),
            WarningAnswer{PostponeKey, PostponeButtonText(), QStringLiteral("推迟10分钟后再执行")},
            WarningAnswer{CancelKey, CancelButtonText(), QStringLiteral("取消运行，不执行操作")});
        // Connected once, at creation: the window is kept and shown again for later warnings, and
        // a second connection would deliver each click twice.
        connect(m_runWindow.get(), &WarningWindow::answered, this, &WarningPresenter::answerRun);
    }
    return *m_runWindow;
}

WarningWindow &WarningPresenter::alarmWindow()
{
    if (!m_alarmWindow) {
        m_alarmWindow = std::make_unique<WarningWindow>(
            QStringLiteral("fAlarmWarning1"),
            WarningAnswer{SnoozeKey, SnoozeButtonText(), QStringLiteral("停止闹铃，10分钟后再响")},
            WarningAnswer{StopKey, StopAlarmButtonText(), QStringLiteral("停止闹铃")});
        connect(m_alarmWindow.get(), &WarningWindow::answered, this, &WarningPresenter::answerAlarm);
    }
    return *m_alarmWindow;
}

WarningNotice WarningPresenter::runNotice(ActionKind action, const QDateTime &firesAt) const
{
    QString body = WarningMomentText(action, firesAt);
    // Being part of the body, this line also counts when followRunWarning compares notices.
    if (m_run.wokePastDeadline())
        body += u'\n' + WarningWokeText();
    return {WarningTitleText(action), body, PostponeKey, PostponeButtonText(), CancelKey, CancelButtonText()};
}

void WarningPresenter::showRunWarning()
{
    WarningWindow &window = runWindow();
    window.setNote(m_run.wokePastDeadline() ? WarningWokeText() : QString());
    // Forgetting the action makes the call below set the title and ask for blockers afresh, even
    // when the action is the same as last time. That call comes before present() so that the
    // window is measured and placed with its text in it.
    m_shownAction.reset();
    followRunWarning({});
    window.present({m_window, m_alarmWindow.get()});
}

void WarningPresenter::followRunWarning(const TickOutcome &)
{
    // Ticks are connected for good, so this also keeps one outside a warning from creating the
    // window below.
    if (!m_run.isWarning())
        return;
    const ScheduleStatus status = m_run.status();
    // A postponement's tick comes just before the warning's end: nothing to show for it.
    if (status.secondsLeft > WarningLeadSeconds)
        return;
    const ActionKind action = m_run.schedule().action;
    WarningWindow &window = runWindow();
    if (m_shownAction != action) {
        m_shownAction = action;
        window.setWindowTitle(WarningTitleText(action));
        // The old list belongs to another action or warning, so it goes at once; the new one may
        // arrive later.
        window.setBlockers({}, {});
        askBlockers(action);
    }
    window.setMessage(WarningSecondsText(action, status.secondsLeft));
    // The notification changes only with the moment or the action, never each second.
    const WarningNotice notice = runNotice(action, status.firesAt);
    // With 42 and then 41 seconds left, the window's message changes, but firesAt and so the
    // notice stay equal, and the notifier is left alone.
    if (m_services.runWarningNotifier && m_shownNotice != notice)
        m_services.runWarningNotifier->show(notice);
    m_shownNotice = notice;
}

void WarningPresenter::askBlockers(ActionKind action)
{
    const quint64 question = ++m_blockersQuestion;
    if (!m_services.actionBlockers)
        return;
    m_services.actionBlockers->list(action, this, [this, question, action](const QStringList &blockers) {
        // If the action changes while question 1 is open, question 2 is asked; an answer to 1 then
        // fails this test and cannot replace the list for 2.
        if (question == m_blockersQuestion && m_runWindow)
            m_runWindow->setBlockers(WarningBlockersText(action), blockers);
    });
}

void WarningPresenter::endRunWarning()
{
    // Raised without asking anything, so an answer still under way matches no question and leaves
    // the hidden window alone.
    ++m_blockersQuestion;
    m_shownAction.reset();
    m_shownNotice.reset();
    if (m_runWindow)
        m_runWindow->hide();
    if (m_services.runWarningNotifier)
        m_services.runWarningNotifier->close();
}

void WarningPresenter::answerRun(const QString &key)
{
    // A notification's answer may come late, after the warning it belonged to.
    if (!m_run.isWarning())
        return;
    if (key == PostponeKey) {
        if (m_run.postpone(PostponeButtonMinutes).status == CommandLineRefused)
            ShowNotice(m_runWindow.get(), PostponeBeyondDigitsNotice());
    } else if (key == CancelKey) {
        m_run.stop();
    } else {
        qCDebug(lcWindow, "the warning's answer \"%s\" means nothing here", qUtf8Printable(key));
    }
}

void WarningPresenter::showAlarmWarning()
{
    WarningWindow &window = alarmWindow();
    const ScheduleStatus status = m_run.status();
    window.setWindowTitle(AlarmWarningTitleText());
    window.setMessage(AlarmWarningText(status.ringingSince));
    // The run's window is passed as it is, perhaps null: present() skips null and hidden windows,
    // whereas runWindow() would create one needlessly.
    window.present({m_window, m_runWindow.get()});
    if (m_services.alarmWarningNotifier) {
        m_services.alarmWarningNotifier->show({AlarmWarningTitleText(), AlarmWarningText(status.ringingSince),
                                               SnoozeKey, SnoozeButtonText(), StopKey, StopAlarmButtonText()});
    }
}

void WarningPresenter::endAlarmWarning()
{
    if (m_alarmWindow)
        m_alarmWindow->hide();
    if (m_services.alarmWarningNotifier)
        m_services.alarmWarningNotifier->close();
}

void WarningPresenter::answerAlarm(const QString &key)
{
    // Window and notification can both answer; whichever comes after the ringing has ended is
    // dropped here.
    if (!m_run.isAlarmRinging())
        return;
    if (key == SnoozeKey)
        m_run.snooze(PostponeButtonMinutes);
    else if (key == StopKey)
        m_run.stopAlarm();
    else
        qCDebug(lcWindow, "the alarm's answer \"%s\" means nothing here", qUtf8Printable(key));
}

} // namespace veltrano
