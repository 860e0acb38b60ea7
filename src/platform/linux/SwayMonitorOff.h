#pragma once

#include "MonitorOffPath.h"

#include <QByteArray>

namespace veltrano {

// sway: the command "output * dpms off" sent over its IPC socket (named by SWAYSOCK).
class SwayMonitorOff final : public MonitorOffPath
{
public:
    void turnOff(QObject *context, MonitorOffHandler done) override;

    // The reply to a command: off when every command succeeded, else why not.
    static MonitorOffAttempt readReply(const QByteArray &payload);
};

} // namespace veltrano
