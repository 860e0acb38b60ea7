/*
 * Builds RunCondition values for tests, each function setting the kind and the fields it takes as
 * arguments and leaving the rest at RunCondition's own defaults.
 */
#pragma once

#include "RunCondition.h"

#include <QString>

namespace veltrano::test {

// Conditions as the tests write them.
inline RunCondition ProcessCondition(qint64 pid, quint64 startTicks = 0)
{
    RunCondition condition;
    condition.kind = ConditionKind::ProgramExits;
    condition.pid = pid;
    condition.startTicks = startTicks;
    return condition;
}

// Shares the ProgramExits kind with ProcessCondition but identifies the target by program, leaving
// pid and startTicks untouched, so the two differ only in the fields they fill.
inline RunCondition ProgramCondition(const QString &program)
{
    RunCondition condition;
    condition.kind = ConditionKind::ProgramExits;
    condition.program = program;
    return condition;
}

inline RunCondition QuietCondition(qint64 rateKiBps, qint64 seconds, const QString &interfaceName = {})
{
    RunCondition condition;
    condition.kind = ConditionKind::NetworkQuiet;
    condition.rateKiBps = rateKiBps;
    condition.seconds = seconds;
    condition.interfaceName = interfaceName;
    return condition;
}

inline RunCondition IdleCondition(qint64 seconds)
{
    RunCondition condition;
    condition.kind = ConditionKind::UserIdle;
    condition.seconds = seconds;
    return condition;
}

} // namespace veltrano::test
