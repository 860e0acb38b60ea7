#pragma once

#include "CommandLine.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace veltrano {

class InstanceServer;
class TfShutDown1;

// One copy per session. Before anything else is made, a launch claims the session; a launch
// that finds it taken hands the running copy its command line (or, with none, asks it to show
// its window), and waits while that copy is starting or quitting. Returns the exit status when
// this launch is done (the running copy answered, or --status/--cancel found none); nothing
// when this launch is to run: as the session's copy when the claim holds, else alone (said
// once on standard error).
std::optional<int> SettleSessionCopy(InstanceServer &server, const QStringList &arguments,
                                     const CommandLineRequest &request);

// The session's copy serves later launches through the window from now on. Once it starts to
// quit (or a termination signal waits, as quitPending tells), it gives the session up before
// anything else and answers that it is quitting.
void ServeLaterLaunches(InstanceServer &server, TfShutDown1 &window, std::function<bool()> quitPending);

} // namespace veltrano
