#pragma once

#include <QLoggingCategory>
#include <QString>

namespace veltrano {

// The program's diagnostics, one category per area, so that QT_LOGGING_RULES can turn an area
// off (e.g. "veltrano.tray.warning=false"). Answers to a launch are no diagnostics: they go to
// the terminal directly, where no rule can silence them.
Q_DECLARE_LOGGING_CATEGORY(lcActions)  // "veltrano.actions": a system action failed or may fail
Q_DECLARE_LOGGING_CATEGORY(lcDisplay)  // "veltrano.display": what this display cannot do
Q_DECLARE_LOGGING_CATEGORY(lcFonts)    // "veltrano.fonts": the built-in face
Q_DECLARE_LOGGING_CATEGORY(lcInstance) // "veltrano.instance": the session's one copy
Q_DECLARE_LOGGING_CATEGORY(lcNotify)   // "veltrano.notify": the warning's notification with buttons
Q_DECLARE_LOGGING_CATEGORY(lcPower)    // "veltrano.power": holding off the idle suspend while a run waits
Q_DECLARE_LOGGING_CATEGORY(lcSound)    // "veltrano.sound": the two sounds and their player
Q_DECLARE_LOGGING_CATEGORY(lcTray)     // "veltrano.tray": the tray and its hosts
Q_DECLARE_LOGGING_CATEGORY(lcWindow)   // "veltrano.window": the main window's showing and style

using LogLineWriter = void (*)(const QString &line);

// From now on a message of a "veltrano." category reaches write as the line users read,
// "veltrano: <message>\n"; any other message keeps the handler Qt had.
void InstallUserLog(LogLineWriter write);

} // namespace veltrano
