#pragma once

#include <QString>
#include <QtGlobal>

namespace veltrano {

// What a run on a condition waits for, in the order of the window's list.
enum class ConditionKind {
    None,
    ProgramExits, // 程序退出
    UserIdle,     // 无人操作
    NetworkQuiet, // 网络空闲
};

// A condition, typed: the third schedule mode beside the countdown and the at-time.
struct RunCondition
{
    ConditionKind kind = ConditionKind::None;
    // ProgramExits: one process by its id (pid > 0), or else every process whose executable is
    // named program. startTicks pins the id to the process that had it at the choice (the start
    // time from /proc/PID/stat, or the creation time on Windows); 0: taken when the watch opens.
    qint64 pid = 0;
    quint64 startTicks = 0;
    QString program;
    // NetworkQuiet: received and sent together below this many KiB (1,024 bytes) a second.
    qint64 rateKiBps = 0;
    // NetworkQuiet: one interface by name; empty: every physical interface.
    QString interfaceName;
    // NetworkQuiet and UserIdle: how long the quiet or the absence must last.
    qint64 seconds = 0;

    friend bool operator==(const RunCondition &, const RunCondition &) = default;
};

} // namespace veltrano
