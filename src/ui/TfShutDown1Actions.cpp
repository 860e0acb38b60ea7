// The action list: its banner, the dispatch from a list text to an action, and the alarm.
#include "TfShutDown1.h"

#include "Log.h"
#include "Notifier.h"
#include "RunModel.h"
#include "ScheduleForm.h"
#include "SystemActions.h"
#include "Trace.h"
#include "TrayIcon.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>

namespace veltrano {

void TfShutDown1::cbxShutdownItem1Change()
{
    lblShutDown1->setText(ActionBannerText(cbxShutdownItem1->currentIndex()));
    // During a run the banner follows the list, and the firing performs what it shows.
    m_run->setAction(m_form->chosenAction());
}

void TfShutDown1::ExecuteAction(const QString &text)
{
    if (const std::optional<ActionKind> kind = MatchAction(text))
        ExecuteAction(*kind);
}

void TfShutDown1::ExecuteAction(ActionKind kind)
{
    if (kind == ActionKind::Alarm) {
        StartAlarm();
        return;
    }
    TraceMark("action");
    if (m_services.actions)
        m_services.actions->perform(kind);
}

void TfShutDown1::StartAlarm()
{
    m_run->startAlarm();
}

void TfShutDown1::sbStopOverSound1Click()
{
    m_run->stopAlarm();
}

void TfShutDown1::connectActionReports()
{
    if (m_services.actions) {
        connect(m_services.actions, &SystemActions::failed, this, &TfShutDown1::reportActionFailure);
        connect(m_services.actions, &SystemActions::unavailable, this, &TfShutDown1::reportActionUnavailable);
    }
    // Where no notification service answers, the tray balloon tells the user. The notifier
    // may answer after this window is gone.
    if (m_services.notifier) {
        m_services.notifier->setFallback(
            [tray = QPointer<TrayIcon>(RzTrayIcon1)](const QString &title, const QString &body) {
                if (tray)
                    tray->showBalloon(title, body);
            });
    }
}

void TfShutDown1::reportActionFailure(ActionKind kind, const QString &reason)
{
    tellUser(QStringLiteral("“%1”未能执行：%2").arg(ActionListText(kind), reason));
}

void TfShutDown1::reportActionUnavailable(ActionKind kind, const QString &reason)
{
    tellUser(QStringLiteral("计划已开始，但“%1”现在可能无法执行：%2").arg(ActionListText(kind), reason));
}

void TfShutDown1::tellUser(const QString &text)
{
    qCWarning(lcActions, "%s", qUtf8Printable(text));
    const QString title = QStringLiteral("Veltrano");
    if (m_services.notifier)
        m_services.notifier->notify(title, text);
    else
        RzTrayIcon1->showBalloon(title, text);
}

} // namespace veltrano
