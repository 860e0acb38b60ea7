#pragma once

#include "InstanceProtocol.h"

#include <QObject>
#include <QString>

#include <functional>

namespace veltrano {

// What became of a later launch's request.
struct ResidentContact
{
    enum class Outcome {
        Answered,   // the running copy answered (or refused) it
        NoResident, // no copy runs in this session: this launch becomes the first
        NoChannel,  // no channel to look with (no session bus): this launch runs alone
    };
    Outcome outcome = Outcome::NoResident;
    InstanceAnswer answer;
    QString problem; // NoChannel: why, for one line on standard error
};

// A later launch: hands the request to the session's running copy, the one that owns
// `name`, and waits for its answer. Blocking, one round trip, no application object needed.
// Implemented once per platform.
ResidentContact ContactResident(const QString &name, const InstanceRequest &request);

// The first copy's side: takes the session's name and answers the requests of later launches
// and scripts with the handler, on the window thread. Only callers of this user are served.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<InstanceAnswer(const InstanceRequest &)>;

    using QObject::QObject;

    // Starts serving; the name may be taken a moment later. When another copy took it first,
    // or there is no channel, this copy runs alone (which ContactResident has already said).
    virtual void serve(const QString &name, Handler handler) = 0;
};

} // namespace veltrano
