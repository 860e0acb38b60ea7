/*
 * Sorts actions by what a warning must do for them and builds the Chinese texts shown with it. The
 * two predicates look at the kind alone, and the text functions put ActionListText's wording into
 * fixed patterns. Nothing here keeps state.
 */
#include "WarningRules.h"

#include "ActionCatalogue.h"

namespace veltrano {

bool ActionWarns(ActionKind action)
{
    // Written as exclusions: a kind added later warns unless it is named here.
    return action != ActionKind::Alarm && action != ActionKind::MonitorOff && action != ActionKind::Lock;
}

bool ActionEndsSession(ActionKind action)
{
    switch (action) {
    case ActionKind::PowerOff:
    case ActionKind::Restart:
    case ActionKind::LogOff:
    case ActionKind::Sleep:
    case ActionKind::Standby:
    case ActionKind::Hibernate:
    case ActionKind::HangUp:
        return true;
    case ActionKind::Alarm:
    case ActionKind::MonitorOff:
    case ActionKind::Lock:
        return false;
    }
    // Reached only by a value outside the cases above, which then counts as not ending the
    // session.
    return false;
}

QString WarningTitleText(ActionKind action)
{
    return QStringLiteral("Veltrano - 即将%1").arg(ActionListText(action));
}

QString WarningSecondsText(ActionKind action, qint64 secondsLeft)
{
    // The number goes in first: 60 turns the pattern into "60秒后%2", and the second arg fills %2.
    return QStringLiteral("%1秒后%2").arg(secondsLeft).arg(ActionListText(action));
}

QString WarningMomentText(ActionKind action, const QDateTime &firesAt)
{
    return QStringLiteral("将于 %1 %2").arg(firesAt.toString(QStringLiteral("HH:mm:ss")), ActionListText(action));
}

QString WarningWokeText()
{
    return QStringLiteral("电脑在睡眠中错过了预定时间");
}

QString WarningBlockersText(ActionKind action)
{
    return QStringLiteral("可能阻止或推迟%1的程序：").arg(ActionListText(action));
}

QString AlarmWarningTitleText()
{
    return QStringLiteral("Veltrano - 闹铃");
}

QString AlarmWarningText(const QDateTime &ringingSince)
{
    return QStringLiteral("闹铃 %1 响起").arg(ringingSince.toString(QStringLiteral("HH:mm")));
}

QString PostponeButtonText()
{
    // The 10 is plain text here and in SnoozeButtonText, so changing PostponeButtonMinutes means
    // editing both.
    return QStringLiteral("推迟10分钟");
}

QString CancelButtonText()
{
    return QStringLiteral("取消");
}

QString SnoozeButtonText()
{
    return QStringLiteral("10分钟后再响");
}

QString StopAlarmButtonText()
{
    return QStringLiteral("停止闹铃");
}

} // namespace veltrano
