#pragma once

#include <QString>
#include <QStringList>

namespace veltrano {

// The program's arguments as the user typed them, read before any application object exists
// (on Windows from the wide command line, so that "关机" survives any code page).
QStringList ProgramArguments(int argc, char *argv[]);

// Writes text for the user who started the program from a terminal: output to standard
// output, error to standard error.
void WriteToTerminal(const QString &output, const QString &error);

} // namespace veltrano
