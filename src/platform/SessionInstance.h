#pragma once

#include "InstanceProtocol.h"

#include <QObject>
#include <QString>

#include <functional>

namespace veltrano {

// A launch's claim on the session: the first to claim is the session's one running copy.
struct InstanceClaim
{
    enum class Outcome {
        Claimed,   // this launch is the session's copy
        Taken,     // another copy holds the session: hand the request to it
        NoChannel, // nothing to claim with (no session bus): this launch runs alone
    };
    Outcome outcome = Outcome::NoChannel;
    QString problem; // NoChannel: why, for one line on standard error
};

// What became of a later launch's request.
struct ResidentContact
{
    enum class Outcome {
        Answered,   // the running copy answered (or refused) it
        NoResident, // no copy holds the session: claim it
        Retry,      // the copy is starting or quitting: try again in a moment
        Foreign,    // the session's name is held by another user's program: never talk to it
        NoChannel,  // no channel to look with (no session bus)
    };
    Outcome outcome = Outcome::NoResident;
    InstanceAnswer answer;
    QString problem; // Foreign and NoChannel: why, for one line on standard error
};

// A later launch: hands the request to the session's running copy, the one that owns
// `name`, and waits for its answer. Blocking, one round trip, no application object needed.
// Implemented once per platform.
ResidentContact ContactResident(const QString &name, const InstanceRequest &request);

// The first copy's side. claim() comes before anything is built, so that of any number of
// launches at the same moment exactly one goes on; serve() once the window can answer;
// release() as soon as the copy starts to quit. Only callers of this user are served.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<InstanceAnswer(const InstanceRequest &)>;

    using QObject::QObject;

    // Blocking; no application object needed.
    virtual InstanceClaim claim(const QString &name) = 0;
    // Answers requests with the handler, on the window thread, from now on.
    virtual void serve(Handler handler) = 0;
    // Gives the session up: a launch from now on becomes the new copy, and a request that
    // still reaches this one is answered ResidentQuitting.
    virtual void release() = 0;
};

} // namespace veltrano
