#pragma once

#include "ActionCatalogue.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace veltrano {

// Exit status of a command line that names something wrong, and of a --start that the
// window refuses.
inline constexpr int CommandLineRefused = 2;

// A countdown as the two spinners hold it.
struct CountdownInput
{
    int hours = 0;
    int minutes = 0;

    friend bool operator==(const CountdownInput &, const CountdownInput &) = default;
};

// An at-time target as given: a date, or none for "today, or tomorrow if passed".
struct AtTimeInput
{
    std::optional<QDate> date;
    QTime time;

    friend bool operator==(const AtTimeInput &, const AtTimeInput &) = default;
};

// What the command line asks of the window. Empty when no option was given: the window then
// opens as it always does.
struct CommandLineRequest
{
    std::optional<ActionKind> action;
    std::optional<CountdownInput> countdown;
    std::optional<AtTimeInput> atTime;
    bool start = false;
    bool hidden = false;

    bool isEmpty() const { return !action && !countdown && !atTime && !start && !hidden; }
};

// The result of reading the command line. When exit is set the program prints `output` on
// standard output and `error` on standard error and ends with *exit, before any window exists.
struct CommandLineParse
{
    std::optional<int> exit;
    QString output;
    QString error;
    CommandLineRequest request;
};

// Reads the arguments (the program's name first). Qt's own options (-platform, -session, ...)
// are passed over: the application object takes them later.
CommandLineParse ParseCommandLine(const QStringList &arguments, const QString &version);

// The moment an at-time input stands for: its date, or today, or tomorrow when that minute
// has already begun today.
QDateTime ResolveAtTime(const AtTimeInput &input, const QDateTime &now);

} // namespace veltrano
