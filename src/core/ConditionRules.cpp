/*
 * Judges the values of a run's wait condition and supplies the texts and keys that describe it.
 * ConditionRefusalText makes the decision and IsConditionValid asks it for an empty text, so a
 * verdict and its explanation cannot disagree. Keys go both ways: ConditionFromKey compares its
 * input with what ConditionKey returns, which leaves one table of keys to edit. The functions keep
 * no state, so their call order does not matter. The numeric bounds come from the header, but the
 * refusal texts repeat them in words and have to be changed along with them.
 */
#include "ConditionRules.h"

#include <limits>

namespace veltrano {

namespace {

// "3:20": minutes and seconds of a duration.
QString MinutesSeconds(qint64 seconds)
{
    // Minutes are not folded into hours: 200 gives "3:20", 3725 gives "62:05" and the longest
    // duration, 86400, gives "1440:00". The seconds are zero-padded, the minutes are not.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QStringList ConditionListTexts()
{
    // A new kind must be added here and to ConditionFromKey's list by hand; neither is derived
    // from the enum.
    return {ConditionListText(ConditionKind::ProgramExits), ConditionListText(ConditionKind::UserIdle),
            ConditionListText(ConditionKind::NetworkQuiet)};
}

QString ConditionListText(ConditionKind kind)
{
    switch (kind) {
    case ConditionKind::ProgramExits:
        return QStringLiteral("程序退出");
    case ConditionKind::UserIdle:
        return QStringLiteral("无人操作");
    case ConditionKind::NetworkQuiet:
        return QStringLiteral("网络空闲");
    case ConditionKind::None:
        break;
    }
    return {};
}

QString ConditionKey(ConditionKind kind)
{
    switch (kind) {
    case ConditionKind::ProgramExits:
        return QStringLiteral("program-exits");
    case ConditionKind::UserIdle:
        return QStringLiteral("user-idle");
    case ConditionKind::NetworkQuiet:
        return QStringLiteral("network-quiet");
    case ConditionKind::None:
        break;
    }
    return {};
}

ConditionKind ConditionFromKey(const QString &key)
{
    for (const ConditionKind kind :
         {ConditionKind::ProgramExits, ConditionKind::UserIdle, ConditionKind::NetworkQuiet}) {
        if (key == ConditionKey(kind))
            return kind;
    }
    // Unknown and empty keys end here. The match is exact, so "User-Idle" gives None too.
    return ConditionKind::None;
}

bool IsConditionDurationValid(qint64 seconds)
{
    return seconds >= ShortestConditionSeconds && seconds <= LongestConditionSeconds;
}

bool IsQuietRateValid(qint64 rateKiBps)
{
    return rateKiBps >= LowestQuietRateKiBps && rateKiBps <= HighestQuietRateKiBps;
}

bool IsProcessIdValid(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<int>::max();
}

QString ProgramNameOf(const QString &text)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text. "/usr/bin/ffmpeg" has
    // its last slash at index 8 and gives "ffmpeg"; a text ending in a slash gives an empty name.
    return text.mid(text.lastIndexOf(u'/') + 1);
}

bool IsConditionValid(const RunCondition &condition)
{
    return ConditionRefusalText(condition).isEmpty();
}

QString ConditionRefusalText(const RunCondition &condition)
{
    const auto durationValid = [&condition] {
        return IsConditionDurationValid(condition.seconds);
    };
    switch (condition.kind) {
    case ConditionKind::ProgramExits:
        // A positive id suffices without a name. With id 0 a name that is not just blanks is
        // needed, and a negative id is refused even with a name.
        if (condition.pid > 0 || (condition.pid == 0 && !condition.program.trimmed().isEmpty()))
            return {};
        return QStringLiteral("请选择要等待退出的程序！");
    case ConditionKind::UserIdle:
        if (durationValid())
            return {};
        return QStringLiteral("无人操作的时间须在1分钟到24小时之间！");
    case ConditionKind::NetworkQuiet:
        // The rate is judged before the duration, so when both are out of bounds the user reads
        // about the rate first.
        if (!IsQuietRateValid(condition.rateKiBps))
            return QStringLiteral("网速须在1 KB/s到1048576 KB/s之间！");
        if (!durationValid())
            return QStringLiteral("网络空闲的时间须在1分钟到24小时之间！");
        return {};
    case ConditionKind::None:
        break;
    }
    // None lands here, so a condition without a kind is refused whatever its other values are.
    return QStringLiteral("请选择等待的条件！");
}

QString ConditionUnavailableText()
{
    return QStringLiteral("此会话无法监视这个条件！");
}

QString LatestTooSoonText()
{
    return QStringLiteral("最迟执行时间须在5分钟之后！");
}

QString ConditionTargetText(const RunCondition &condition)
{
    switch (condition.kind) {
    case ConditionKind::ProgramExits:
        return condition.pid > 0 ? QString::number(condition.pid) : condition.program;
    case ConditionKind::NetworkQuiet:
        return condition.interfaceName.isEmpty() ? QStringLiteral("every interface") : condition.interfaceName;
    case ConditionKind::UserIdle:
    case ConditionKind::None:
        break;
    }
    return {};
}

QString ProgramExitProgressText(const QString &programName)
{
    return QStringLiteral("等待 %1 退出").arg(programName);
}

QString NetworkQuietProgressText(qint64 rateKiBps, qint64 limitKiBps, qint64 quietSeconds, qint64 durationSeconds)
{
    return QStringLiteral("网速 %1 KB/s，低于 %2 KB/s 已 %3/%4")
        .arg(rateKiBps)
        .arg(limitKiBps)
        .arg(MinutesSeconds(quietSeconds), MinutesSeconds(durationSeconds));
}

QString NetworkWaitingForTrafficText(qint64 limitKiBps)
{
    return QStringLiteral("等待网络流量超过 %1 KB/s").arg(limitKiBps);
}

QString UserIdleProgressText(qint64 idleMinutes, qint64 durationMinutes)
{
    return QStringLiteral("无人操作 %1/%2 分钟").arg(idleMinutes).arg(durationMinutes);
}

QString UserIdleWaitingText(qint64 durationMinutes)
{
    return QStringLiteral("等待无人操作 %1 分钟").arg(durationMinutes);
}

QString UnknownInterfaceText(const QString &interfaceName)
{
    return QStringLiteral("没有这个网络接口：%1！").arg(interfaceName);
}

QString NetworkUnreadableText(const QString &what)
{
    return QStringLiteral("无法读取网络流量：%1！").arg(what);
}

QString NoSuchProcessText(qint64 pid)
{
    return QStringLiteral("没有进程号为 %1 的进程！").arg(pid);
}

QString NoSuchProgramText(const QString &programName)
{
    return QStringLiteral("没有名为 %1 的程序在运行！").arg(programName);
}

QString ProcessNotWatchableText(qint64 pid, const QString &reason)
{
    // The id is filled in first and the reason last, so a "%1" inside the reason is not taken for
    // a placeholder.
    return QStringLiteral("无法监视进程 %1：%2").arg(pid).arg(reason);
}

QString PostponeWhileWaitingText()
{
    return QStringLiteral("veltrano: the run still waits for its condition, so there is nothing to postpone yet\n");
}

QString PostponeWhileWaitingNotice()
{
    return QStringLiteral("正在等待条件满足，还没有可以推迟的时间");
}

} // namespace veltrano
