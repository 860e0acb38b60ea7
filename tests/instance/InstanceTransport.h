#pragma once

// The transport the instance contract runs against: the session bus on Linux, the user's local
// socket on Windows. One implementation per platform.

#include "SessionInstance.h"

#include <memory>

namespace veltrano::test {

// What the test needs before it starts (a private session bus on Linux); empty when all is
// there, else why not.
QString TransportMissing();

// A copy's server, as a launch of its own would make it (on the bus: a connection of its own).
std::unique_ptr<InstanceServer> MakeCopy();

// A caller that reached the running copy before the copy let go, and sends its request only
// afterwards: the moment a launch meets a quitting copy. Driven by the event loop.
class EarlyCaller
{
public:
    virtual ~EarlyCaller() = default;
    // Sends the request and waits (the event loop running) for the answer.
    virtual InstanceAnswer ask(const InstanceRequest &request) = 0;
};

// A copy of an earlier version, serving name: it knows Show, Apply, Status and Cancel only
// (on the bus those methods alone; on the socket it cannot read a newer call's frame).
std::unique_ptr<QObject> ServeOlderCopy(const QString &name);

// Reaches copy, which holds name now.
std::unique_ptr<EarlyCaller> ReachCopy(const QString &name, const InstanceServer &copy);

} // namespace veltrano::test
