#pragma once

#include "CommandLine.h"
#include "InstanceProtocol.h"

#include <QString>

#include <optional>

namespace veltrano {

// StartWhen's parameters, by condition (every one else refused):
//   program-exits: pid (an integer, x or u) with startTime (t, optional: the process's start
//                  time, as the window's list of programs records it), or name (s)
//   user-idle:     seconds (u or x)
//   network-quiet: rate (KiB a second, u or x), seconds (u or x), interface (s, optional)
//   every one:     latest (s, "yyyy-MM-dd HH:mm" or "HH:mm", as --by takes it)
// The request a command line with --action, the condition's option, --by and --start would
// make; or nothing, and why not (one line, without the program's name).
std::optional<CommandLineRequest> ReadConditionStart(const ConditionStart &start, QString *problem);

// The refusal of a StartWhen whose arguments do not read: status 2, nothing changed.
InstanceAnswer ConditionStartRefusal(const QString &problem);

} // namespace veltrano
