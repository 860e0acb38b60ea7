#include "CommandLine.h"

#include "ConditionRules.h"
#include "ScheduleRules.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

#include <array>
#include <limits>

namespace veltrano {
namespace {

constexpr auto ProgramName = "veltrano";

const QString Usage =
    QStringLiteral("Usage: veltrano [--action ACTION] [--in DURATION|--at TIME] [--start] [--hidden]");
const QString UsageHint = Usage + QStringLiteral(" (veltrano --help tells more)");

struct Alias
{
    const char *name;
    ActionKind kind;
};

// English names for the list's texts, for scripts and terminals without Chinese input.
constexpr std::array<Alias, ActionCount> Aliases{{
    {"alarm", ActionKind::Alarm},
    {"reboot", ActionKind::Restart},
    {"poweroff", ActionKind::PowerOff},
    {"logout", ActionKind::LogOff},
    {"sleep", ActionKind::Sleep},
    {"standby", ActionKind::Standby},
    {"hibernate", ActionKind::Hibernate},
    {"monitor-off", ActionKind::MonitorOff},
    {"lock", ActionKind::Lock},
    {"hangup", ActionKind::HangUp},
}};

// Qt's own options, which the application object reads and removes from the arguments: a
// session manager restores programs with -session, a user may choose -platform.
constexpr std::array QtOptionsWithValue{"platform",        "platformpluginpath",
                                        "platformtheme",   "plugin",
                                        "qwindowgeometry", "qwindowtitle",
                                        "qwindowicon",     "session",
                                        "display",         "style",
                                        "stylesheet",      "name",
                                        "title",           "geometry"};
// These take no value. A name in the wrong list shifts the arguments: were reverse listed above,
// "-reverse --start" would swallow --start as its value.
constexpr std::array QtFlags{"reverse", "widgetcount", "nograb", "dograb", "sync"};

struct Options
{
    QCommandLineOption action{QStringLiteral("action"),
                              QStringLiteral("What to do when the schedule runs out: a text of the window's list "
                                             "(闹铃, 重启, 关机, 注销, 睡眠, 待机, 休眠, 关显示器, 锁定, 断开ADSL) or "
                                             "one of alarm, reboot, poweroff, logout, sleep, standby, hibernate, "
                                             "monitor-off, lock, hangup."),
                              QStringLiteral("ACTION")};
    QCommandLineOption in{QStringLiteral("in"),
                          QStringLiteral("Count down DURATION: hours and minutes such as 45m, 2h, 1h30m or 90m "
                                         "(1 minute to 99 h 60 min in all, at most 99 hours given)."),
                          QStringLiteral("DURATION")};
    QCommandLineOption at{QStringLiteral("at"),
                          QStringLiteral("Run out at TIME: \"YYYY-MM-DD HH:MM\", or HH:MM for today (tomorrow "
                                         "when that minute has begun). The time must lie at least 6 minutes "
                                         "ahead for a start."),
                          QStringLiteral("TIME")};
    QCommandLineOption start{QStringLiteral("start"),
                             QStringLiteral("Start the schedule at once, as the start button does. If the window "
                                            "refuses it, its reason goes to standard error and the exit status is "
                                            "2.")};
    QCommandLineOption whenExits{QStringLiteral("when-exits"),
                                 QStringLiteral("Run out when a program ends: PID, one process by its id, or NAME, "
                                                "every process of that executable's name (the run waits until none "
                                                "is left)."),
                                 QStringLiteral("PID|NAME")};
    QCommandLineOption whenQuiet{QStringLiteral("when-quiet"),
                                 QStringLiteral("Run out when the network's traffic (received and sent) stays below "
                                                "RATE KB/s (1 KB = 1,024 bytes; 50, 50K or 2M) for the --for "
                                                "duration, once traffic above it has been seen."),
                                 QStringLiteral("RATE")};
    QCommandLineOption forDuration{QStringLiteral("for"),
                                   QStringLiteral("How long the network must stay quiet for --when-quiet, as --in "
                                                  "takes it (1 minute to 24 hours)."),
                                   QStringLiteral("DURATION")};
    QCommandLineOption interfaceName{QStringLiteral("interface"),
                                     QStringLiteral("Count only this network interface for --when-quiet (default: "
                                                    "every physical interface)."),
                                     QStringLiteral("NAME")};
    QCommandLineOption whenIdle{QStringLiteral("when-idle"),
                                QStringLiteral("Run out when nobody has used the keyboard or the mouse for "
                                               "DURATION, as --in takes it (1 minute to 24 hours)."),
                                QStringLiteral("DURATION")};
    QCommandLineOption by{QStringLiteral("by"),
                          QStringLiteral("With a condition: run out at TIME at the latest (as --at takes it), "
                                         "also when the condition has not come."),
                          QStringLiteral("TIME")};
    QCommandLineOption hidden{QStringLiteral("hidden"),
                              QStringLiteral("Start with the window hidden in the notification area (tray).")};
    QCommandLineOption status{QStringLiteral("status"),
                              QStringLiteral("Tell what the running Veltrano has scheduled: the action, countdown, "
                                             "time or condition, the time left and the moment it runs out (while a "
                                             "run waits for its condition: what it waits for).")};
    QCommandLineOption cancel{QStringLiteral("cancel"),
                              QStringLiteral("Stop the running Veltrano's schedule, as the stop button does.")};
    QCommandLineOption postpone{QStringLiteral("postpone"),
                                QStringLiteral("Move the running Veltrano's schedule later by DURATION, as --in takes "
                                               "it (1 minute to 24 hours)."),
                                QStringLiteral("DURATION")};
    QCommandLineOption snooze{QStringLiteral("snooze"),
                              QStringLiteral("Silence the running Veltrano's ringing alarm; it rings again after "
                                             "DURATION, as --in takes it (1 minute to 24 hours)."),
                              QStringLiteral("DURATION")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and exit.")};
};

QString optionText(const QString &name, const QString &value)
{
    // The two-argument arg() fills both places in one pass, so a value that itself contains %1 is
    // shown as typed.
    return QStringLiteral("--%1 '%2'").arg(name, value);
}

// Hours and minutes such as 1h30m or 90m, in minutes; or the problem with the text of --name.
std::optional<qint64> parseMinutes(const QString &name, const QString &text, QString *problem)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:(\\d+)h)?(?:(\\d+)m)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (text.trimmed().isEmpty() || !match.hasMatch()) {
        *problem = optionText(name, text)
            + QStringLiteral(": not a duration; write hours and minutes such as 45m, 2h or 1h30m");
        return std::nullopt;
    }
    bool hoursOk = true;
    bool minutesOk = true;
    const qint64 hours = match.hasCaptured(1) ? match.captured(1).toLongLong(&hoursOk) : 0;
    const qint64 minutes = match.hasCaptured(2) ? match.captured(2).toLongLong(&minutesOk) : 0;
    if (!hoursOk || hours > 99) {
        *problem = optionText(name, text) + QStringLiteral(": the hours must be 0 to 99");
        return std::nullopt;
    }
    // Counted as a user counts: 90m is 1 h 30 min. Beyond 32 bits is beyond every bound.
    const qint64 largest = std::numeric_limits<uint>::max();
    return qMin(hours * 60 + (minutesOk ? qMin(minutes, largest) : largest), largest);
}

// Returns the countdown, or the problem with the text.
std::optional<CountdownInput> parseDuration(const QString &text, QString *problem)
{
    const QString name = QStringLiteral("in");
    const std::optional<qint64> total = parseMinutes(name, text, problem);
    if (!total)
        return std::nullopt;
    if (*total > LongestCountdownMinutes) {
        *problem = optionText(name, text) + QStringLiteral(": a countdown lasts at most 99 h 60 min");
        return std::nullopt;
    }
    if (!IsCountdownDurationValid(0, *total)) {
        *problem = optionText(name, text) + QStringLiteral(": a countdown lasts at least 1 minute");
        return std::nullopt;
    }
    // The hour spinner stops at 99; the minute spinner holds the rest, up to 60.
    const int spinnerHours = static_cast<int>(qMin<qint64>(*total / 60, 99));
    return CountdownInput{spinnerHours, static_cast<int>(*total - spinnerHours * 60)};
}

std::optional<AtTimeInput> parseAtTime(const QString &text, QString *problem,
                                       const QString &name = QStringLiteral("at"))
{
    QString why;
    std::optional<AtTimeInput> input = ParseAtTimeText(text, &why);
    if (!input)
        *problem = optionText(name, text) + QStringLiteral(": ") + why;
    return input;
}

// A condition's duration (--when-idle, --for) in seconds, within the conditions' bounds.
std::optional<qint64> parseConditionSeconds(const QString &name, const QString &text, QString *problem)
{
    const std::optional<qint64> minutes = parseMinutes(name, text, problem);
    if (!minutes)
        return std::nullopt;
    if (!IsConditionDurationValid(*minutes * 60)) {
        *problem = optionText(name, text) + QStringLiteral(": the duration must be 1 minute to 24 hours");
        return std::nullopt;
    }
    return *minutes * 60;
}

// A rate in KiB a second: 50, 50K, 50KB/s, 2M, 2MB/s.
std::optional<qint64> parseRate(const QString &text, QString *problem)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\s*(?:(k|m)(?:i?b(?:/s)?)?)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    const QString name = QStringLiteral("when-quiet");
    if (!match.hasMatch()) {
        *problem = optionText(name, text) + QStringLiteral(": not a rate; write KB/s such as 50, 50K or 2M");
        return std::nullopt;
    }
    bool ok = false;
    qint64 rate = match.captured(1).toLongLong(&ok);
    // Beyond 64 bits is beyond the bound too.
    if (!ok)
        rate = HighestQuietRateKiBps + 1;
    if (rate <= HighestQuietRateKiBps && match.captured(2).compare(QLatin1String("m"), Qt::CaseInsensitive) == 0)
        rate *= 1024;
    if (!IsQuietRateValid(rate)) {
        *problem = optionText(name, text) + QStringLiteral(": the rate must be 1 KB/s to 1 GB/s");
        return std::nullopt;
    }
    return rate;
}

// The program of --when-exits: a process id, or an executable's name (a path names its file).
std::optional<RunCondition> parseProgram(const QString &text, QString *problem)
{
    const QString name = QStringLiteral("when-exits");
    RunCondition condition;
    condition.kind = ConditionKind::ProgramExits;
    const QString trimmed = text.trimmed();
    // A signed number is a process id gone wrong, not a program's name.
    static const QRegularExpression digits(QStringLiteral("^[-+]?\\d+$"));
    if (digits.match(trimmed).hasMatch()) {
        bool ok = false;
        condition.pid = trimmed.toLongLong(&ok);
        if (!ok || !trimmed.front().isDigit() || !IsProcessIdValid(condition.pid)) {
            *problem = optionText(name, text) + QStringLiteral(": no such process id");
            return std::nullopt;
        }
        return condition;
    }
    condition.program = ProgramNameOf(trimmed);
    if (condition.program.isEmpty()) {
        *problem = optionText(name, text) + QStringLiteral(": give a process id or a program's name");
        return std::nullopt;
    }
    return condition;
}

// The problem stays on one line whatever the arguments hold: control characters are shown
// as escapes.
QString oneLine(const QString &text)
{
    QString line;
    for (const QChar c : text) {
        // A line feed in an argument comes out as the four characters \x0a, a tab as \x09.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

// The shared way out for each error found in ParseCommandLine. Only the problem goes through
// oneLine(), since it may quote the user's arguments; the line breaks around the usage hint have
// to survive. The request keeps its defaults.
CommandLineParse refused(const QString &problem)
{
    CommandLineParse parse;
    parse.exit = CommandLineRefused;
    parse.error = QLatin1String(ProgramName) + QStringLiteral(": ") + oneLine(problem) + u'\n' + UsageHint + u'\n';
    return parse;
}

QString helpText(const QCommandLineParser &parser)
{
    // The parser's own first line names the program only when an application object exists.
    QString text = parser.helpText();
    text = Usage
        + QStringLiteral("\n       veltrano [--action ACTION] CONDITION [--by TIME] [--start] [--hidden]"
                         "\n         CONDITION: --when-exits PID|NAME, --when-idle DURATION, or"
                         "\n                    --when-quiet RATE --for DURATION [--interface NAME]"
                         "\n       veltrano --status | --cancel | --postpone DURATION | --snooze DURATION")
        + text.mid(text.indexOf(u'\n'));
    text += QStringLiteral("\nWithout options the window opens as usual. When Veltrano already runs in this\n"
                           "session, a later launch hands its options to that copy (without options it\n"
                           "brings that copy's window to the front) and ends with that copy's answer.\n"
                           "A run on a condition has no end time while it waits. Once the condition is\n"
                           "met, every action but the alarm, monitor-off and lock (which act at once)\n"
                           "gives the last minute's warning first, with 推迟10分钟 and 取消. With --by the\n"
                           "run acts at that time at the latest, after the same warning. For\n"
                           "--when-idle, input during the warning means the user is back: the run waits\n"
                           "again.\n"
                           "Exit status: 0 when the program ends normally, the running copy took the\n"
                           "options, or this help or the version was shown; 1 when --status, --cancel,\n"
                           "--postpone or --snooze finds no running copy, or --cancel or --postpone finds\n"
                           "no schedule running, or --snooze no alarm ringing; 2 when an argument is wrong\n"
                           "or the options are refused (such as --start with a time too near, a process\n"
                           "that does not exist, an unknown interface, a condition this session cannot\n"
                           "watch, a postponement beyond 24 hours, or one while the run still waits for\n"
                           "its condition).\n");
    return text;
}

} // namespace

CommandLineParse ParseCommandLine(const QStringList &arguments, const QString &version)
{
    const Options options;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Veltrano performs a power, log-off or lock action, or rings an alarm, when a\n"
                       "countdown or a set time runs out, or when a program exits, the network goes\n"
                       "quiet or nobody has used the computer for a while."));
    parser.addOptions({options.action, options.in, options.at, options.whenExits, options.whenQuiet,
                       options.forDuration, options.interfaceName, options.whenIdle, options.by, options.start,
                       options.hidden, options.status, options.cancel, options.postpone, options.snooze, options.help,
                       options.version});
    for (const char *name : QtOptionsWithValue) {
        QCommandLineOption qtOption(QLatin1String(name), QString(), QStringLiteral("value"));
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }
    for (const char *name : QtFlags) {
        QCommandLineOption qtOption{QLatin1String(name)};
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }

    if (!parser.parse(arguments))
        return refused(parser.errorText());
    if (parser.isSet(options.help)) {
        CommandLineParse parse;
        parse.exit = 0;
        parse.output = helpText(parser);
        return parse;
    }
    if (parser.isSet(options.version)) {
        CommandLineParse parse;
        parse.exit = 0;
        parse.output = QStringLiteral("Veltrano ") + version + u'\n';
        return parse;
    }
    if (!parser.positionalArguments().isEmpty())
        return refused(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
    for (const QCommandLineOption *option :
         {&options.action, &options.in, &options.at, &options.whenExits, &options.whenQuiet, &options.forDuration,
          &options.interfaceName, &options.whenIdle, &options.by, &options.postpone, &options.snooze}) {
        if (parser.values(*option).size() > 1)
            return refused(QStringLiteral("--%1 is given more than once").arg(option->names().constFirst()));
    }
    if (parser.isSet(options.in) && parser.isSet(options.at))
        return refused(QStringLiteral("--in and --at cannot go together: a schedule is a countdown or a time"));
    QStringList conditions;
    for (const QCommandLineOption *option :
         {&options.in, &options.at, &options.whenExits, &options.whenQuiet, &options.whenIdle}) {
        if (parser.isSet(*option))
            conditions += QStringLiteral("--") + option->names().constFirst();
    }
    if (conditions.size() > 1)
        return refused(conditions.join(QStringLiteral(" and "))
                       + QStringLiteral(" cannot go together: a schedule is a countdown, a time or one condition"));
    const bool onCondition =
        parser.isSet(options.whenExits) || parser.isSet(options.whenQuiet) || parser.isSet(options.whenIdle);
    if (parser.isSet(options.by) && !onCondition)
        return refused(QStringLiteral("--by goes with a condition: --when-exits, --when-quiet or --when-idle"));
    for (const QCommandLineOption *option : {&options.forDuration, &options.interfaceName}) {
        if (parser.isSet(*option) && !parser.isSet(options.whenQuiet))
            return refused(QStringLiteral("--") + option->names().constFirst()
                           + QStringLiteral(" goes with --when-quiet"));
    }
    if (parser.isSet(options.whenQuiet) && !parser.isSet(options.forDuration))
        return refused(QStringLiteral("--when-quiet needs --for DURATION: how long the network must stay quiet"));

    const std::array<std::pair<const QCommandLineOption *, ResidentQuery>, 4> queries{{
        {&options.status, ResidentQuery::Status},
        {&options.cancel, ResidentQuery::Cancel},
        {&options.postpone, ResidentQuery::Postpone},
        {&options.snooze, ResidentQuery::Snooze},
    }};
    QStringList ours = parser.optionNames().filter(QRegularExpression(
        QStringLiteral("^(action|in|at|when-exits|when-quiet|for|interface|when-idle|by|start|hidden|"
                       "status|cancel|postpone|snooze)$")));
    ours.removeDuplicates();
    // The first query given names the refusal.
    for (const QString &given : std::as_const(ours)) {
        for (const auto &[option, query] : queries) {
            if (option->names().constFirst() != given)
                continue;
            if (ours.size() > 1)
                return refused(QStringLiteral("--") + given
                               + QStringLiteral(" goes alone: it asks the running Veltrano and changes nothing else"));
            CommandLineParse parse;
            parse.request.query = query;
            if (query == ResidentQuery::Postpone || query == ResidentQuery::Snooze) {
                QString problem;
                const std::optional<qint64> minutes = parseMinutes(given, parser.value(*option), &problem);
                if (!minutes)
                    return refused(problem);
                // The running copy judges the length: its refusal names the bounds.
                parse.request.minutes = static_cast<uint>(*minutes);
            }
            return parse;
        }
    }

    CommandLineParse parse;
    CommandLineRequest &request = parse.request;
    QString problem;
    if (parser.isSet(options.action)) {
        const QString text = parser.value(options.action);
        request.action = ActionNamed(text);
        if (!request.action)
            return refused(optionText(QStringLiteral("action"), text) + QStringLiteral(": ") + ActionNamesText());
    }
    if (parser.isSet(options.in)) {
        request.countdown = parseDuration(parser.value(options.in), &problem);
        if (!request.countdown)
            return refused(problem);
    }
    if (parser.isSet(options.at)) {
        request.atTime = parseAtTime(parser.value(options.at), &problem);
        if (!request.atTime)
            return refused(problem);
    }
    if (parser.isSet(options.whenExits)) {
        request.condition = parseProgram(parser.value(options.whenExits), &problem);
        if (!request.condition)
            return refused(problem);
    }
    if (parser.isSet(options.whenQuiet)) {
        const std::optional<qint64> rate = parseRate(parser.value(options.whenQuiet), &problem);
        if (!rate)
            return refused(problem);
        const std::optional<qint64> seconds =
            parseConditionSeconds(QStringLiteral("for"), parser.value(options.forDuration), &problem);
        if (!seconds)
            return refused(problem);
        RunCondition condition;
        condition.kind = ConditionKind::NetworkQuiet;
        condition.rateKiBps = *rate;
        condition.seconds = *seconds;
        condition.interfaceName = parser.value(options.interfaceName).trimmed();
        if (parser.isSet(options.interfaceName) && condition.interfaceName.isEmpty())
            return refused(QStringLiteral("--interface '': give an interface's name such as eth0"));
        request.condition = condition;
    }
    if (parser.isSet(options.whenIdle)) {
        const std::optional<qint64> seconds =
            parseConditionSeconds(QStringLiteral("when-idle"), parser.value(options.whenIdle), &problem);
        if (!seconds)
            return refused(problem);
        RunCondition condition;
        condition.kind = ConditionKind::UserIdle;
        condition.seconds = *seconds;
        request.condition = condition;
    }
    if (parser.isSet(options.by)) {
        request.latest = parseAtTime(parser.value(options.by), &problem, QStringLiteral("by"));
        if (!request.latest)
            return refused(problem);
    }
    request.start = parser.isSet(options.start);
    request.hidden = parser.isSet(options.hidden);
    return parse;
}

std::optional<ActionKind> ActionNamed(const QString &text)
{
    if (const std::optional<ActionKind> kind = MatchAction(text))
        return kind;
    const QString lower = text.trimmed().toLower();
    for (const Alias &alias : Aliases) {
        if (lower == QLatin1String(alias.name))
            return alias.kind;
    }
    return std::nullopt;
}

QString ActionNamesText()
{
    return QStringLiteral("no such action; give a text of the window's list (such as 关机) or alarm, reboot, "
                          "poweroff, logout, sleep, standby, hibernate, monitor-off, lock, hangup");
}

std::optional<AtTimeInput> ParseAtTimeText(const QString &text, QString *problem)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:(\\d{4})-(\\d{2})-(\\d{2}) +)?(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        *problem = QStringLiteral("not a time; write \"YYYY-MM-DD HH:MM\" or HH:MM");
        return std::nullopt;
    }
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt());
    if (!time.isValid()) {
        *problem = QStringLiteral("no such time of day");
        return std::nullopt;
    }
    AtTimeInput input{std::nullopt, time};
    if (match.hasCaptured(1)) {
        const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        if (!date.isValid()) {
            *problem = QStringLiteral("no such date");
            return std::nullopt;
        }
        input.date = date;
    }
    return input;
}

// A given date is taken as it stands, even if it has passed. Both results are built as local
// times, so now has to be local as well.
QDateTime ResolveAtTime(const AtTimeInput &input, const QDateTime &now)
{
    if (input.date)
        return QDateTime(*input.date, input.time);
    const QDateTime today(now.date(), input.time);
    // The parsed time has no seconds, so at 08:30:20, and also at exactly 08:30:00, the text 08:30
    // means tomorrow; at 08:29:59 it means today. Adding a day to the date instead of 24 hours to
    // the moment keeps the time of day when a clock change lies between.
    return today <= now ? QDateTime(now.date().addDays(1), input.time) : today;
}

} // namespace veltrano
