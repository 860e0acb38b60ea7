#pragma once

#include "CommandLine.h"

#include <QStringList>

#include <optional>

namespace veltrano {

// One copy per session. Before anything else is made, a launch looks for the session's
// running copy and, when there is one, hands it the command line (or, with none, asks it to
// show its window). Returns the exit status when the running copy answered, or when
// --status/--cancel found none; nothing when this launch is to become the running copy (or to
// run alone without a channel, which it says once on standard error).
std::optional<int> HandToRunningCopy(const QStringList &arguments, const CommandLineRequest &request,
                                     bool *channel);

// The first copy: serve later launches from now on (the window answers them).
class TfShutDown1;
class InstanceServer;
void ServeLaterLaunches(InstanceServer &server, TfShutDown1 &window);

} // namespace veltrano
