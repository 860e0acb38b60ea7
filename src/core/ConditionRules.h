#pragma once

#include "RunCondition.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace veltrano {

// The window's list of conditions, in ConditionKind's order after None: "程序退出", "无人操作",
// "网络空闲".
QStringList ConditionListTexts();
QString ConditionListText(ConditionKind kind);
// The kind's key in Status() and on the command line: "program-exits", "user-idle",
// "network-quiet"; None: empty.
QString ConditionKey(ConditionKind kind);
ConditionKind ConditionFromKey(const QString &key);

// Bounds of the inputs: the absence and the quiet last 1 minute to 24 hours, the rate is 1 KB/s
// to 1 GB/s.
inline constexpr qint64 ShortestConditionSeconds = 60;
inline constexpr qint64 LongestConditionSeconds = 24 * 3600;
inline constexpr qint64 LowestQuietRateKiBps = 1;
inline constexpr qint64 HighestQuietRateKiBps = 1024 * 1024;
// How often the network's counters are read while a run waits for quiet.
inline constexpr qint64 NetworkSampleMs = 5000;

// The bounds one at a time, for every entrance that reads them (the window's inputs, the command
// line, a script's StartWhen): a duration of the absence or the quiet in seconds, a rate in KiB a
// second, a process id (a positive int: what the systems hand out).
bool IsConditionDurationValid(qint64 seconds);
bool IsQuietRateValid(qint64 rateKiBps);
bool IsProcessIdValid(qint64 pid);
// The program a text names: a path names its file, as the watches compare executables' names.
QString ProgramNameOf(const QString &text);

// Whether the condition's own values lie within those bounds (a process id or a name for a
// program); what the system says about them is the watch's.
bool IsConditionValid(const RunCondition &condition);
// Why not, in the window's words; empty when valid.
QString ConditionRefusalText(const RunCondition &condition);

// A kind this session has no watch for, and a latest moment too near (as an at-time target).
QString ConditionUnavailableText();
QString LatestTooSoonText();
// What the condition names: "ffmpeg", "4711", "eth0" or "every interface"; for Status().
QString ConditionTargetText(const RunCondition &condition);

// What a waiting run shows where the digits stand, in the overlay and in the tray hint.
// "等待 ffmpeg 退出"
QString ProgramExitProgressText(const QString &programName);
// "网速 12 KB/s，低于 50 KB/s 已 3:20/5:00"; before traffic above the rate was seen:
// "等待网络流量超过 50 KB/s"
QString NetworkQuietProgressText(qint64 rateKiBps, qint64 limitKiBps, qint64 quietSeconds, qint64 durationSeconds);
QString NetworkWaitingForTrafficText(qint64 limitKiBps);
// "无人操作 12/20 分钟", or where the source tells only the crossing "等待无人操作 20 分钟"
QString UserIdleProgressText(qint64 idleMinutes, qint64 durationMinutes);
QString UserIdleWaitingText(qint64 durationMinutes);

// An interface named for the network's quiet that the system does not have.
QString UnknownInterfaceText(const QString &interfaceName);
// The network's counters could not be read: what failed.
QString NetworkUnreadableText(const QString &what);

// A program to wait for that is not running: by its id (also when the id now belongs to
// another process than the one chosen), or by its name; a process the system does not let the
// program watch, with the system's reason.
QString NoSuchProcessText(qint64 pid);
QString NoSuchProgramText(const QString &programName);
QString ProcessNotWatchableText(qint64 pid, const QString &reason);

// A postponement asked while the run still waits for its condition.
QString PostponeWhileWaitingText();
// The same in the window's words, for its message box (the tray menu's "推迟10分钟").
QString PostponeWhileWaitingNotice();

} // namespace veltrano
