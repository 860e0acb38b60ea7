/*
 * Runs outside commands while Qt's event loop keeps turning, opens the session bus socket's folder
 * to other users, and flattens a tooltip structure read from D-Bus into one string.
 */
#include "BusCallers.h"

#include <QDBusArgument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace veltrano::test {

ProcessResult RunServed(QStringList command, bool asNobody)
{
    if (asNobody)
        command = QStringList{u"setpriv"_s, u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, u"--"_s}
            + command;
    QProcess process;
    process.start(command.takeFirst(), command);
    if (!process.waitForStarted(5000))
        return {};
    // qWaitFor processes events while it waits, so a child that calls back into this process gets
    // its answer; a blocking waitForFinished would leave such a child stuck.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

bool OpenSessionBusToAllUsers()
{
    // The capture ends at the first comma or semicolon: unix:path=/tmp/a/bus,guid=1 gives
    // /tmp/a/bus, whose folder is /tmp/a.
    const QRegularExpressionMatch socket =
        QRegularExpression(u"path=([^,;]+)"_s).match(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    if (!socket.hasMatch())
        return false;
    QFile folder(QFileInfo(socket.captured(1)).absolutePath());
    return folder.setPermissions(folder.permissions() | QFileDevice::ExeOther | QFileDevice::ReadOther);
}

QString ToolTipText(const QDBusArgument &tip)
{
    QString icon, title, text;
    tip.beginStructure();
    tip >> icon;
    tip.beginArray();
    // The pixmaps are read only to move past them, since title and text follow the array.
    while (!tip.atEnd()) {
        int width = 0, height = 0;
        QByteArray pixels;
        tip.beginStructure();
        tip >> width >> height >> pixels;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    return title + u'|' + text;
}

} // namespace veltrano::test
