#pragma once

#include <QString>
#include <QStringList>

class QDBusArgument;

namespace veltrano::test {

// What a process run to the end left.
struct ProcessResult
{
    int status = -1;
    QString output;
    QString error;
};

// Runs a command to its end while the event loop serves (it may call this process); with
// asNobody, as the user nobody (needs root).
ProcessResult RunServed(QStringList command, bool asNobody = false);

// Lets other users reach the test's private session bus: its socket's folder is the test's own.
bool OpenSessionBusToAllUsers();

// A StatusNotifierItem's ToolTip, (sa(iiay)ss), as "TITLE|TEXT".
QString ToolTipText(const QDBusArgument &tip);

} // namespace veltrano::test
