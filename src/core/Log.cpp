/*
 * Routes messages of the program's own categories to a writer given by the caller and leaves the
 * rest to the handler Qt had, with two file-wide pointers that InstallUserLog sets and
 * WriteMessage reads.
 */
#include "Log.h"

#include <cstring>

namespace veltrano {

Q_LOGGING_CATEGORY(lcActions, "veltrano.actions")
Q_LOGGING_CATEGORY(lcDisplay, "veltrano.display")
Q_LOGGING_CATEGORY(lcFonts, "veltrano.fonts")
Q_LOGGING_CATEGORY(lcInstance, "veltrano.instance")
Q_LOGGING_CATEGORY(lcNotify, "veltrano.notify")
Q_LOGGING_CATEGORY(lcPower, "veltrano.power")
Q_LOGGING_CATEGORY(lcSound, "veltrano.sound")
Q_LOGGING_CATEGORY(lcTray, "veltrano.tray")
Q_LOGGING_CATEGORY(lcWindow, "veltrano.window")

namespace {

LogLineWriter userWriter = nullptr;
QtMessageHandler qtHandler = nullptr;

void WriteMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The array's size includes its closing null, so minus 1 compares nine characters, dot
    // included: "veltranox" does not match.
    constexpr char ours[] = "veltrano.";
    if (context.category && std::strncmp(context.category, ours, sizeof ours - 1) == 0)
        userWriter(QStringLiteral("veltrano: ") + message + u'\n');
    else
        qtHandler(type, context, message);
}

} // namespace

void InstallUserLog(LogLineWriter write)
{
    userWriter = write;
    // Installed twice, the handler would hand Qt's messages to itself.
    if (const QtMessageHandler previous = qInstallMessageHandler(WriteMessage); previous != WriteMessage)
        qtHandler = previous;
}

} // namespace veltrano
