#pragma once

#include "ActionCatalogue.h"
#include "CountdownInput.h"
#include "RunCondition.h"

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

// The longest countdown the spinners hold: 99 h 60 min.
inline constexpr int LongestCountdownMinutes = 99 * 60 + 60;

// An at-time target as given: a date, or none for "today, or tomorrow if passed".
struct AtTimeInput
{
    std::optional<QDate> date;
    QTime time;

    friend bool operator==(const AtTimeInput &, const AtTimeInput &) = default;
};

// A question for the copy of the program already running in the session.
enum class ResidentQuery {
    None,
    Status,   // --status: what is scheduled
    Cancel,   // --cancel: stop the run, as the stop button does
    Postpone, // --postpone: move the run's deadline later
    Snooze,   // --snooze: silence the ringing alarm, to ring again later
};

// What the command line asks of the window. Empty when no option was given: the window then
// opens as it always does.
struct CommandLineRequest
{
    ResidentQuery query = ResidentQuery::None;
    uint minutes = 0; // Postpone and Snooze
    std::optional<ActionKind> action;
    std::optional<CountdownInput> countdown;
    std::optional<AtTimeInput> atTime;
    // A run on a condition (--when-exits, --when-quiet, --when-idle) and its latest moment (--by).
    std::optional<RunCondition> condition;
    std::optional<AtTimeInput> latest;
    bool start = false;
    bool hidden = false;

    bool isEmpty() const
    {
        return query == ResidentQuery::None && !action && !countdown && !atTime && !condition && !start && !hidden;
    }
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

// Exit status of a query when no copy runs, and of --cancel, --postpone or --snooze with nothing
// to act on.
inline constexpr int ResidentQueryUnanswered = 1;

// Reads the arguments (the program's name first). Qt's own options (-platform, -session, ...)
// are passed over: the application object takes them later.
CommandLineParse ParseCommandLine(const QStringList &arguments, const QString &version);

// An action by a text of the window's list or its English name (alarm, poweroff, ...).
std::optional<ActionKind> ActionNamed(const QString &text);
// The words that list the names ActionNamed takes, for a refusal.
QString ActionNamesText();
// "YYYY-MM-DD HH:MM" or HH:MM, as --at takes it; or why not ("not a time; ...").
std::optional<AtTimeInput> ParseAtTimeText(const QString &text, QString *problem);

// The moment an at-time input stands for: its date, or today, or tomorrow when that minute
// has already begun today.
QDateTime ResolveAtTime(const AtTimeInput &input, const QDateTime &now);

} // namespace veltrano
