/*
 * Converts between the locale's 8-bit encoding and QString, for arguments coming in and text going
 * out.
 */
#include "Terminal.h"

#include <cstdio>

namespace veltrano {

QStringList ProgramArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void WriteToTerminal(const QString &output, const QString &error)
{
    if (!output.isEmpty()) {
        std::fputs(output.toLocal8Bit().constData(), stdout);
        // Flushed now, so output stays ahead of the unbuffered error text.
        std::fflush(stdout);
    }
    if (!error.isEmpty())
        std::fputs(error.toLocal8Bit().constData(), stderr);
}

} // namespace veltrano
