/*
 * Checks how command-line arguments become a request, an error or a text to print, without
 * starting the program. Most cases are tables: a _data() slot lists the arguments with the
 * expected result, and its partner passes them through parse() to ParseCommandLine() and compares
 * the fields. Accepted lines leave exit unset and fill the request; refused ones give exit code 2
 * and an empty request; help and version give 0 and output. Times go on from the request to
 * ResolveAtTime(), and the launcher's own Exec lines are parsed as well.
 */
#include "CommandLine.h"
#include "ConditionBuilders.h"

#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;
using veltrano::test::at;
using veltrano::test::UseTimeZone;

// Test columns and QFETCH carry their values through Qt's meta-type system, which these
// declarations make the types known to. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<ActionKind>)
Q_DECLARE_METATYPE(std::optional<CountdownInput>)
Q_DECLARE_METATYPE(std::optional<AtTimeInput>)
Q_DECLARE_METATYPE(veltrano::RunCondition)

namespace {

// Handed to the parser as the program's version. The expected line "Veltrano 3.1.0" in
// helpAndVersion_data() repeats it, so the two change together.
const QString Version = QStringLiteral("3.1.0");

// Puts the program's name in front, because the parser takes a full argument list whose first
// element is not an argument. launcherActions() calls the parser directly, since its lines bring
// the name along.
CommandLineParse parse(const QStringList &arguments)
{
    return ParseCommandLine(QStringList{QStringLiteral("veltrano")} + arguments, Version);
}

// The common end of the duration errors. It begins with the colon because the tables put the
// option and the quoted value in front: "--in '45'" and then this text.
QString notDurationText()
{
    return QStringLiteral(": not a duration; write hours and minutes such as 45m, 2h or 1h30m");
}

// Returns the optional type, not a plain CountdownInput, because a test row accepts a value only
// if its type is exactly that of the column.
std::optional<CountdownInput> countdown(int hours, int minutes)
{
    return CountdownInput{hours, minutes};
}

// Without a date the result stands for a time of day alone, whose day ResolveAtTime() picks later.
// A time alone and a time with a date are therefore different values in a comparison.
std::optional<AtTimeInput> atTime(int hour, int minute, std::optional<QDate> date = std::nullopt)
{
    return AtTimeInput{date, QTime(hour, minute)};
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with _data has added, so
// the two must agree on column names and types.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void accepted_data();
    void accepted();
    void conditions_data();
    void conditions();
    void refused_data();
    void refused();
    void helpAndVersion_data();
    void helpAndVersion();
    void resolveAtTime_data();
    void resolveAtTime();
    void launcherActions();
    void residentQueries_data();
    void residentQueries();
};

// Runs once before the other slots. The times in resolveAtTime_data() are local, and its row about
// the clock change needs a zone where 31 October 2027 is such a night, whatever the machine is set
// to.
void TestCommandLine::initTestCase()
{
    UseTimeZone("Europe/Berlin");
}

void TestCommandLine::accepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::optional<ActionKind>>("action");
    QTest::addColumn<std::optional<CountdownInput>>("countdown");
    QTest::addColumn<std::optional<AtTimeInput>>("atTime");
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("hidden");

    // Typed empty values: a bare std::nullopt has a type of its own and would not fit the columns.
    const std::optional<ActionKind> noAction;
    const std::optional<CountdownInput> noCountdown;
    const std::optional<AtTimeInput> noAt;
    QTest::newRow("nothing") << QStringList{} << noAction << noCountdown << noAt << false << false;

    // Every list text and every alias names its action.
    const QStringList texts = ActionListTexts();
    // The order must follow the values of ActionKind, as the loop below takes the index as the
    // kind. A new action needs its alias at the matching place, or at(i) runs past the end of the
    // list.
    const QStringList aliases{QStringLiteral("alarm"),     QStringLiteral("reboot"),      QStringLiteral("poweroff"),
                              QStringLiteral("logout"),    QStringLiteral("sleep"),       QStringLiteral("standby"),
                              QStringLiteral("hibernate"), QStringLiteral("monitor-off"), QStringLiteral("lock"),
                              QStringLiteral("hangup")};
    // Both spellings of an action must give the same kind. For i = 2, "--action" with the third
    // list text and "--action=poweroff" both expect the kind whose value is 2. The texts use the
    // form with two arguments and the aliases the form with an equals sign, so both forms are
    // covered too.
    for (int i = 0; i < ActionCount; ++i) {
        const std::optional<ActionKind> kind = static_cast<ActionKind>(i);
        QTest::addRow("text %s", qPrintable(texts.at(i)))
            << QStringList{QStringLiteral("--action"), texts.at(i)} << kind << noCountdown << noAt << false << false;
        QTest::addRow("alias %s", qPrintable(aliases.at(i))) << QStringList{QStringLiteral("--action=") + aliases.at(i)}
                                                             << kind << noCountdown << noAt << false << false;
    }
    // Aliases are matched without regard to case.
    QTest::newRow("alias in capitals") << QStringList{QStringLiteral("--action"), QStringLiteral("PowerOff")}
                                       << std::optional(ActionKind::PowerOff) << noCountdown << noAt << false << false;

    QTest::newRow("45m") << QStringList{QStringLiteral("--in"), QStringLiteral("45m")} << noAction << countdown(0, 45)
                         << noAt << false << false;
    QTest::newRow("2h") << QStringList{QStringLiteral("--in"), QStringLiteral("2h")} << noAction << countdown(2, 0)
                        << noAt << false << false;
    QTest::newRow("1h30m") << QStringList{QStringLiteral("--in=1h30m")} << noAction << countdown(1, 30) << noAt << false
                           << false;
    // Stays 99 and 60 instead of becoming 100 and 0, because the hours end at 99. This is the one
    // total that keeps 60 in the minutes.
    QTest::newRow("spinner bounds 99h60m") << QStringList{QStringLiteral("--in"), QStringLiteral("99h60m")} << noAction
                                           << countdown(99, 60) << noAt << false << false;
    // Counted as a user counts: the total fills the spinners with its hours and minutes.
    QTest::newRow("90m") << QStringList{QStringLiteral("--in"), QStringLiteral("90m")} << noAction << countdown(1, 30)
                         << noAt << false << false;
    // 60 + 60 = 120 minutes, which is written as 2 and 0: below the limit, full hours move out of
    // the minutes.
    QTest::newRow("1h60m") << QStringList{QStringLiteral("--in"), QStringLiteral("1h60m")} << noAction
                           << countdown(2, 0) << noAt << false << false;
    // 6000 / 60 would be 100 hours, one more than the hours can hold, so the result is 99 hours
    // and 60 minutes. It is the same total as 99h60m.
    QTest::newRow("6000m is the longest") << QStringList{QStringLiteral("--in"), QStringLiteral("6000m")} << noAction
                                          << countdown(99, 60) << noAt << false << false;
    // 98 * 60 + 119 = 5999 minutes, which is 99 * 60 + 59. The minutes may go beyond 60 as long as
    // the total fits.
    QTest::newRow("98h119m") << QStringList{QStringLiteral("--in"), QStringLiteral("98h119m")} << noAction
                             << countdown(99, 59) << noAt << false << false;
    QTest::newRow("1m") << QStringList{QStringLiteral("--in"), QStringLiteral("1m")} << noAction << countdown(0, 1)
                        << noAt << false << false;
    // A zero part is fine while the total reaches one minute; "0h0m" is in the table of refused
    // lines.
    QTest::newRow("0h1m") << QStringList{QStringLiteral("--in"), QStringLiteral("0h1m")} << noAction << countdown(0, 1)
                          << noAt << false << false;

    QTest::newRow("at HH:MM") << QStringList{QStringLiteral("--at"), QStringLiteral("07:05")} << noAction << noCountdown
                              << atTime(7, 5) << false << false;
    // The hour may have one digit, and the result equals that of 07:05. Minutes need two digits:
    // "12:5" is refused.
    QTest::newRow("at H:MM") << QStringList{QStringLiteral("--at"), QStringLiteral("7:05")} << noAction << noCountdown
                             << atTime(7, 5) << false << false;
    QTest::newRow("at date and time") << QStringList{QStringLiteral("--at"), QStringLiteral("2027-02-28 23:59")}
                                      << noAction << noCountdown << atTime(23, 59, QDate(2027, 2, 28)) << false
                                      << false;
    // The date exists because 2028 is a leap year, and 00:00 is a valid time that must not be
    // taken for a missing one.
    QTest::newRow("at leap day") << QStringList{QStringLiteral("--at"), QStringLiteral("2028-02-29 00:00")} << noAction
                                 << noCountdown << atTime(0, 0, QDate(2028, 2, 29)) << false << false;

    QTest::newRow("start") << QStringList{QStringLiteral("--start")} << noAction << noCountdown << noAt << true
                           << false;
    QTest::newRow("hidden") << QStringList{QStringLiteral("--hidden")} << noAction << noCountdown << noAt << false
                            << true;
    // A complete line for a start, and the row that shows all four settings arriving together in
    // one request.
    QTest::newRow("everything") << QStringList{QStringLiteral("--action"), QStringLiteral("关机"),
                                               QStringLiteral("--in"),     QStringLiteral("1m"),
                                               QStringLiteral("--start"),  QStringLiteral("--hidden")}
                                << std::optional(ActionKind::PowerOff) << countdown(0, 1) << noAt << true << true;
    // The application object takes these later; a session manager restores with -session.
    QTest::newRow("Qt's options pass") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                                      QStringLiteral("-session"),  QStringLiteral("1234_5"),
                                                      QStringLiteral("--in"),      QStringLiteral("2h"),
                                                      QStringLiteral("-reverse")}
                                       << noAction << countdown(2, 0) << noAt << false << false;
}

void TestCommandLine::accepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(std::optional<ActionKind>, action);
    QFETCH(std::optional<CountdownInput>, countdown);
    QFETCH(std::optional<AtTimeInput>, atTime);
    QFETCH(bool, start);
    QFETCH(bool, hidden);

    const CommandLineParse result = parse(arguments);
    // An unset exit tells the caller to go on with the request. The error is printed on failure,
    // as it says why the parser refused the line.
    QVERIFY2(!result.exit, qPrintable(result.error));
    QVERIFY(result.output.isEmpty());
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.request.action, action);
    QVERIFY(result.request.countdown == countdown);
    QVERIFY(result.request.atTime == atTime);
    QCOMPARE(result.request.start, start);
    QCOMPARE(result.request.hidden, hidden);
}

// Conditions keep durations in seconds and rates in KB/s, so the expected values are the typed
// ones converted: "5m" becomes 300 and "2M" becomes 2048.
void TestCommandLine::conditions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<RunCondition>("condition");
    QTest::addColumn<std::optional<AtTimeInput>>("latest");
    const std::optional<AtTimeInput> none;
    // A value made of digits alone is a process id; the rows below show what is taken as a
    // program's name instead.
    QTest::newRow("exits, an id") << QStringList{u"--when-exits"_s, u"4711"_s} << ProcessCondition(4711) << none;
    // The largest value of a signed 32-bit integer. One more, 2147483648, is refused as an id in
    // refused_data().
    QTest::newRow("exits, the largest id")
        << QStringList{u"--when-exits=2147483647"_s} << ProcessCondition(2147483647) << none;
    QTest::newRow("exits, a name") << QStringList{u"--when-exits"_s, u"ffmpeg"_s} << ProgramCondition(u"ffmpeg"_s)
                                   << none;
    // A path names its file; the name may hold spaces and digits.
    QTest::newRow("exits, a path") << QStringList{u"--when-exits"_s, u"/usr/bin/ffmpeg"_s}
                                   << ProgramCondition(u"ffmpeg"_s) << none;
    // Blanks around the name are dropped, while the one inside belongs to it.
    QTest::newRow("exits, a name with a space")
        << QStringList{u"--when-exits"_s, u" Web Content "_s} << ProgramCondition(u"Web Content"_s) << none;
    // A leading digit does not make an id: the letter turns the whole value into a name.
    QTest::newRow("exits, a name of digits and letters")
        << QStringList{u"--when-exits"_s, u"7z"_s} << ProgramCondition(u"7z"_s) << none;
    QTest::newRow("quiet 50 for 5m") << QStringList{u"--when-quiet"_s, u"50"_s, u"--for"_s, u"5m"_s}
                                     << QuietCondition(50, 300) << none;
    // Five ways to write the same rate. Case does not matter, KB and KiB mean the same, "/s" may
    // be left out, and a blank may stand between number and unit.
    for (const char *text : {"50K", "50k", "50KB/s", "50KiB/s", "50 kb"})
        QTest::addRow("quiet %s", text) << QStringList{u"--when-quiet"_s, QString::fromLatin1(text), u"--for=1h"_s}
                                        << QuietCondition(50, 3600) << none;
    // M counts 1024 KB, so 2M is 2 * 1024 = 2048.
    QTest::newRow("quiet 2M") << QStringList{u"--when-quiet=2M"_s, u"--for=1m"_s} << QuietCondition(2048, 60) << none;
    QTest::newRow("quiet 2MB/s") << QStringList{u"--when-quiet=2MB/s"_s, u"--for=24h"_s} << QuietCondition(2048, 86'400)
                                 << none;
    // Both limits at once: the lowest rate, and 1440 minutes, which are 24 hours or 86400 seconds.
    // A day may be written in minutes as well as in hours.
    QTest::newRow("quiet, the bounds") << QStringList{u"--when-quiet=1"_s, u"--for=1440m"_s}
                                       << QuietCondition(1, 86'400) << none;
    // 1024 * 1024 = 1048576 KB/s is the highest rate; 1048577 is among the refused ones.
    QTest::newRow("quiet 1024M") << QStringList{u"--when-quiet=1024M"_s, u"--for=1m"_s}
                                 << QuietCondition(1024 * 1024, 60) << none;
    // The interface is an optional third part of the condition. In the rows without it, the
    // two-argument QuietCondition() is the expected value.
    QTest::newRow("quiet on an interface")
        << QStringList{u"--when-quiet"_s, u"50"_s, u"--interface"_s, u"eth0"_s, u"--for"_s, u"5m"_s}
        << QuietCondition(50, 300, u"eth0"_s) << none;
    QTest::newRow("idle 20m") << QStringList{u"--when-idle"_s, u"20m"_s} << IdleCondition(1200) << none;
    QTest::newRow("idle 1h30m") << QStringList{u"--when-idle=1h30m"_s} << IdleCondition(5400) << none;
    QTest::newRow("idle 1m, the shortest") << QStringList{u"--when-idle=1m"_s} << IdleCondition(60) << none;
    QTest::newRow("idle 24h, the longest") << QStringList{u"--when-idle=24h"_s} << IdleCondition(86'400) << none;
    // The time after --by goes to the request's field latest, not to atTime, which would make it a
    // schedule of its own. It is kept as typed, without a day.
    QTest::newRow("by HH:MM") << QStringList{u"--when-idle"_s, u"30m"_s, u"--by"_s, u"23:00"_s} << IdleCondition(1800)
                              << atTime(23, 0);
    QTest::newRow("by date and time") << QStringList{u"--when-exits"_s, u"ffmpeg"_s, u"--by"_s, u"2027-06-15 06:30"_s}
                                      << ProgramCondition(u"ffmpeg"_s) << atTime(6, 30, QDate(2027, 6, 15));
}

void TestCommandLine::conditions()
{
    QFETCH(QStringList, arguments);
    QFETCH(RunCondition, condition);
    QFETCH(std::optional<AtTimeInput>, latest);
    // With the rest of a start: the action, --start and --hidden go with a condition too.
    const CommandLineParse result =
        parse(QStringList{u"--action"_s, u"关机"_s} + arguments + QStringList{u"--start"_s, u"--hidden"_s});
    QVERIFY2(!result.exit, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    // QVERIFY leaves the slot when it fails, so the next line does not read an empty optional.
    QVERIFY(result.request.condition);
    QCOMPARE(*result.request.condition, condition);
    QVERIFY(result.request.latest == latest);
    // A condition takes the place of a countdown or a time, so neither of them may be filled
    // beside it.
    QVERIFY(!result.request.countdown);
    QVERIFY(!result.request.atTime);
    QCOMPARE(result.request.action, std::optional(ActionKind::PowerOff));
    QVERIFY(result.request.start);
    QVERIFY(result.request.hidden);
    QVERIFY(!result.request.isEmpty());
    // Alone, a condition is a draft for the inputs, no empty request.
    const CommandLineParse alone = parse(arguments);
    QVERIFY(alone.request.condition);
    QVERIFY(!alone.request.isEmpty());
}

// The second column is the complete first line of the error, compared word for word. Any change to
// a message, even to its punctuation, has to be repeated here.
void TestCommandLine::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");

    // The message names an unknown option without its dashes, while the messages about known
    // options keep them.
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--shutdown")}
                                    << QStringLiteral("veltrano: Unknown option 'shutdown'.");
    QTest::newRow("value to a flag") << QStringList{QStringLiteral("--start=now")}
                                     << QStringLiteral("veltrano: Unexpected value after '--start'.");
    QTest::newRow("missing value") << QStringList{QStringLiteral("--in")}
                                   << QStringLiteral("veltrano: Missing value after '--in'.");
    // The program takes options only. A bare duration is refused instead of being guessed to
    // belong to --in.
    QTest::newRow("stray argument") << QStringList{QStringLiteral("30m")}
                                    << QStringLiteral("veltrano: unexpected argument '30m'");
    // A line break in an argument does not break the one line.
    QTest::newRow("line break in a value") << QStringList{QStringLiteral("--in"), QStringLiteral("1h\n3")}
                                           << QStringLiteral("veltrano: --in '1h\\x0a3'") + notDurationText();
    // Control characters are shown as \x and two hexadecimal digits: the carriage return, 13,
    // becomes \x0d. In the row above the line feed becomes \x0a, and the 3 after it is the value's
    // own digit.
    QTest::newRow("line break in an option")
        << QStringList{QStringLiteral("--st\rart")} << QStringLiteral("veltrano: Unknown option 'st\\x0dart'.");
    // The message lists the aliases in the order used in accepted_data(), so a new alias changes
    // this text and the next one.
    QTest::newRow("unknown action") << QStringList{QStringLiteral("--action"), QStringLiteral("shutdown")}
                                    << QStringLiteral("veltrano: --action 'shutdown': no such action; give a text "
                                                      "of the window's list (such as 关机) or alarm, reboot, "
                                                      "poweroff, logout, sleep, standby, hibernate, monitor-off, "
                                                      "lock, hangup");
    // An equals sign with nothing behind it is a given but empty value, so the message is that of
    // a wrong action and not "Missing value".
    QTest::newRow("empty action") << QStringList{QStringLiteral("--action=")}
                                  << QStringLiteral("veltrano: --action '': no such action; give a text of the "
                                                    "window's list (such as 关机) or alarm, reboot, poweroff, "
                                                    "logout, sleep, standby, hibernate, monitor-off, lock, hangup");
    // Both values are valid alone. The parser refuses the pair rather than let one of them win.
    QTest::newRow("action twice") << QStringList{QStringLiteral("--action"), QStringLiteral("lock"),
                                                 QStringLiteral("--action"), QStringLiteral("alarm")}
                                  << QStringLiteral("veltrano: --action is given more than once");

    const QString notDuration = notDurationText();
    // Near misses of the form: no unit, no number, the parts in the wrong order, a fraction, a
    // sign, a blank inside, a longer unit. The last one uses Arabic digits, which are digits in
    // Unicode but not accepted here; because of it the texts are read as UTF-8.
    for (const char *text : {"45", "m", "h", "", "1m30h", "1.5h", "-5m", "45 m", "45min", "1h 30m", "٤٥m"})
        QTest::addRow("duration '%s'", text)
            << QStringList{QStringLiteral("--in"), QString::fromUtf8(text)}
            << QStringLiteral("veltrano: --in '%1'").arg(QString::fromUtf8(text)) + notDuration;
    // 100 hours are 6000 minutes, a total that "6000m" is allowed to have. The hours part has its
    // own limit of 99, and its message comes instead of the one about the total.
    QTest::newRow("100 hours") << QStringList{QStringLiteral("--in"), QStringLiteral("100h")}
                               << QStringLiteral("veltrano: --in '100h': the hours must be 0 to 99");
    // This number does not fit into 32 bits. It must get the same message as 100 hours and not
    // wrap round to a small value.
    QTest::newRow("huge hours") << QStringList{QStringLiteral("--in"), QStringLiteral("99999999999h")}
                                << QStringLiteral("veltrano: --in '99999999999h': the hours must be 0 to 99");
    // 99 * 60 + 61 = 6001 minutes. Hours and minutes may each pass alone, so here it is the total
    // that is refused.
    QTest::newRow("one minute past the longest") << QStringList{QStringLiteral("--in"), QStringLiteral("99h61m")}
                                                 << QStringLiteral("veltrano: --in '99h61m': a countdown lasts at "
                                                                   "most 99 h 60 min");
    QTest::newRow("6001m") << QStringList{QStringLiteral("--in"), QStringLiteral("6001m")}
                           << QStringLiteral("veltrano: --in '6001m': a countdown lasts at most 99 h 60 min");
    // Twenty nines exceed even 64 bits, yet the value has the right form, so it is reported as too
    // long and not as unreadable.
    QTest::newRow("huge minutes") << QStringList{QStringLiteral("--in"), QStringLiteral("99999999999999999999m")}
                                  << QStringLiteral("veltrano: --in '99999999999999999999m': a countdown lasts at "
                                                    "most 99 h 60 min");
    // Pairs each of the four queries with the eight other options. One pair in each group names
    // the same option twice and is skipped, which leaves 4 * 7 = 28 rows.
    for (const char *query : {"--status", "--cancel", "--postpone=10m", "--snooze=10m"}) {
        for (const char *other : {"--start", "--hidden", "--in=5m", "--action=lock", "--status", "--cancel",
                                  "--postpone=5m", "--snooze=5m"}) {
            // Compares the names up to the equals sign, so --postpone=10m and --postpone=5m count
            // as the same option. Such a pair follows other rules: --postpone twice is an error of
            // its own, and --status twice is accepted.
            if (QByteArray(query).split('=').constFirst() == QByteArray(other).split('=').constFirst())
                continue;
            // The message names the query without its value, as in "--postpone goes alone", so the
            // expected text cuts the argument at the equals sign.
            QTest::addRow("%s with %s", query, other)
                << QStringList{QString::fromLatin1(query), QString::fromLatin1(other)}
                << QStringLiteral("veltrano: %1 goes alone: it asks the running Veltrano and changes nothing else")
                       .arg(QString::fromLatin1(query).section(u'=', 0, 0));
        }
    }
    // The durations of --in; the running copy judges the length.
    QTest::newRow("postpone without a value")
        << QStringList{QStringLiteral("--postpone")} << QStringLiteral("veltrano: Missing value after '--postpone'.");
    QTest::newRow("postpone 10") << QStringList{QStringLiteral("--postpone"), QStringLiteral("10")}
                                 << QStringLiteral("veltrano: --postpone '10'") + notDuration;
    // The limit of 99 hours belongs to the reading of a duration and holds here too, although the
    // total is not judged: 25h passes in residentQueries_data().
    QTest::newRow("snooze 100 hours") << QStringList{QStringLiteral("--snooze"), QStringLiteral("100h")}
                                      << QStringLiteral("veltrano: --snooze '100h': the hours must be 0 to 99");
    QTest::newRow("postpone twice") << QStringList{QStringLiteral("--postpone=1m"), QStringLiteral("--postpone=2m")}
                                    << QStringLiteral("veltrano: --postpone is given more than once");
    // The form is right and both parts are in range, so the refusal comes from the total of 0.
    QTest::newRow("zero") << QStringList{QStringLiteral("--in"), QStringLiteral("0h0m")}
                          << QStringLiteral("veltrano: --in '0h0m': a countdown lasts at least 1 minute");

    const QString notTime = QStringLiteral(": not a time; write \"YYYY-MM-DD HH:MM\" or HH:MM");
    // Wrong forms: seconds, a date without a time, one-digit minutes or months, a T between date
    // and time, words. Values of the right form that name no real time or date follow below with
    // messages of their own.
    for (const char *text :
         {"noon", "12", "12:5", "12:00:00", "2027-06-15", "2027-6-15 12:00", "2027-06-15T12:00", "tomorrow 12:00", ""})
        QTest::addRow("time '%s'", text) << QStringList{QStringLiteral("--at"), QString::fromUtf8(text)}
                                         << QStringLiteral("veltrano: --at '%1'").arg(QString::fromUtf8(text))
                + notTime;
    // The form HH:MM fits, but a day ends at 23:59. Midnight is written 00:00 with the date of the
    // day it begins.
    QTest::newRow("24:00") << QStringList{QStringLiteral("--at"), QStringLiteral("24:00")}
                           << QStringLiteral("veltrano: --at '24:00': no such time of day");
    QTest::newRow("12:60") << QStringList{QStringLiteral("--at"), QStringLiteral("12:60")}
                           << QStringLiteral("veltrano: --at '12:60': no such time of day");
    // The form fits here as well, so the message says that the date does not exist instead of
    // repeating the format.
    QTest::newRow("30 February") << QStringList{QStringLiteral("--at"), QStringLiteral("2027-02-30 10:00")}
                                 << QStringLiteral("veltrano: --at '2027-02-30 10:00': no such date");
    QTest::newRow("in with at") << QStringList{QStringLiteral("--in"), QStringLiteral("1h"), QStringLiteral("--at"),
                                               QStringLiteral("12:00")}
                                << QStringLiteral("veltrano: --in and --at cannot go together: a schedule is a "
                                                  "countdown or a time");

    // Runs on a condition: one condition, with its own options only.
    const QString together = u" cannot go together: a schedule is a countdown, a time or one condition"_s;
    QTest::newRow("two conditions") << QStringList{u"--when-exits=ffmpeg"_s, u"--when-idle=5m"_s}
                                    << u"veltrano: --when-exits and --when-idle"_s + together;
    // The message lists the options in a fixed order, exits, quiet, idle, whatever the order on
    // the command line: here idle was typed first and stands last.
    QTest::newRow("three conditions") << QStringList{u"--when-idle=5m"_s, u"--when-quiet=50"_s, u"--for=5m"_s,
                                                     u"--when-exits=1"_s}
                                      << u"veltrano: --when-exits and --when-quiet and --when-idle"_s + together;
    QTest::newRow("a condition with --in")
        << QStringList{u"--in=5m"_s, u"--when-idle=5m"_s} << u"veltrano: --in and --when-idle"_s + together;
    // Likewise --at is named first although it was typed second.
    QTest::newRow("a condition with --at")
        << QStringList{u"--when-exits=ffmpeg"_s, u"--at=12:00"_s} << u"veltrano: --at and --when-exits"_s + together;
    const QString byAlone = u"veltrano: --by goes with a condition: --when-exits, --when-quiet or --when-idle"_s;
    QTest::newRow("by alone") << QStringList{u"--by=23:00"_s} << byAlone;
    // A countdown or a time has its own end, so a latest time beside it is refused with the same
    // message as --by alone.
    QTest::newRow("by with --in") << QStringList{u"--in=5m"_s, u"--by=23:00"_s} << byAlone;
    QTest::newRow("by with --at") << QStringList{u"--at=22:00"_s, u"--by=23:00"_s} << byAlone;
    QTest::newRow("for alone") << QStringList{u"--for=5m"_s} << u"veltrano: --for goes with --when-quiet"_s;
    // --when-idle carries its duration in its own value, so --for has no place beside it and the
    // message is the same as for --for alone.
    QTest::newRow("for with --when-idle")
        << QStringList{u"--when-idle=5m"_s, u"--for=5m"_s} << u"veltrano: --for goes with --when-quiet"_s;
    QTest::newRow("interface alone") << QStringList{u"--interface=eth0"_s}
                                     << u"veltrano: --interface goes with --when-quiet"_s;
    // The interface may be left out, the duration may not. With --interface present and --for
    // absent, it is still --for that the message asks for.
    QTest::newRow("quiet without --for")
        << QStringList{u"--when-quiet=50"_s, u"--interface=eth0"_s}
        << u"veltrano: --when-quiet needs --for DURATION: how long the network must stay quiet"_s;
    QTest::newRow("condition twice") << QStringList{u"--when-idle=5m"_s, u"--when-idle=6m"_s}
                                     << u"veltrano: --when-idle is given more than once"_s;
    QTest::newRow("status with a condition")
        << QStringList{u"--status"_s, u"--when-idle=5m"_s}
        << u"veltrano: --status goes alone: it asks the running Veltrano and changes nothing else"_s;
    // Values that are not a whole number with an optional K or M unit. "50/s" lacks the unit
    // before the slash, "50 K B" splits it, and G is not a known unit.
    for (const char *text : {"fast", "", "50x", "5.5", "-5", "50 K B", "50G", "50/s"})
        QTest::addRow("rate '%s'", text)
            << QStringList{u"--when-quiet"_s, QString::fromLatin1(text), u"--for=5m"_s}
            << u"veltrano: --when-quiet '%1': not a rate; write KB/s such as 50, 50K or 2M"_s.arg(
                   QString::fromLatin1(text));
    // The form is right but the rate lies outside 1 to 1048576 KB/s. 1025M would be 1049600. The
    // long numbers must stay too large when M multiplies them by 1024, and not wrap round into the
    // range.
    for (const char *text : {"0", "0K", "1048577", "1025M", "99999999999", "99999999999M", "99999999999999999999"})
        QTest::addRow("rate %s", text) << QStringList{u"--when-quiet"_s, QString::fromLatin1(text), u"--for=5m"_s}
                                       << u"veltrano: --when-quiet '%1': the rate must be 1 KB/s to 1 GB/s"_s.arg(
                                              QString::fromLatin1(text));
    // The rate is read first, then its duration.
    QTest::newRow("rate and duration both wrong") << QStringList{u"--when-quiet=0"_s, u"--for=0m"_s}
                                                  << u"veltrano: --when-quiet '0': the rate must be 1 KB/s to 1 GB/s"_s;
    const QString outOfBounds = u": the duration must be 1 minute to 24 hours"_s;
    struct ConditionDuration
    {
        // The option stands without its dashes, because the loop needs it bare to tell "for" from
        // "when-idle" and adds the dashes itself.
        const char *option;
        const char *text;
        // A reference to one of the two texts above, which outlive the loop, so the rows share
        // them instead of copying.
        const QString &problem;
    };
    // The type is spelled out because the compiler cannot deduce it from nested braces. The rows
    // mix two kinds of failure: a value that is no duration, and one that is but lies outside 60
    // to 86400 seconds, such as 24h1m with 1441 minutes.
    for (const ConditionDuration &wrong : std::initializer_list<ConditionDuration>{
             {"for", "5", notDuration},
             {"for", "5 min", notDuration},
             {"when-idle", "30s", notDuration},
             {"when-idle", "", notDuration},
             {"when-idle", "-5m", notDuration},
             {"for", "0m", outOfBounds},
             {"for", "24h1m", outOfBounds},
             {"when-idle", "0h", outOfBounds},
             {"when-idle", "25h", outOfBounds},
             {"when-idle", "99999999999999999999m", outOfBounds},
         }) {
        const QString option = QLatin1String(wrong.option);
        const QString text = QString::fromLatin1(wrong.text);
        QStringList arguments{u"--%1=%2"_s.arg(option, text)};
        // --for alone would be refused for lacking its condition before its value matters. The
        // rate beside it is valid, so the duration is the one thing left to complain about.
        if (option == u"for"_s)
            arguments << u"--when-quiet=50"_s;
        QTest::addRow("--%s '%s'", wrong.option, wrong.text)
            << arguments << u"veltrano: --%1 '%2'"_s.arg(option, text) + wrong.problem;
    }
    // 25h is outside the bounds of a condition, but 100h already fails the limit on the hours
    // part, so the message is the general one about hours.
    QTest::newRow("idle 100 hours") << QStringList{u"--when-idle=100h"_s}
                                    << u"veltrano: --when-idle '100h': the hours must be 0 to 99"_s;
    // A sign before the digits does not turn the value into a program's name: it is read as an id
    // and refused. Ids start at 1, and 2147483648 is one above the largest.
    for (const char *text : {"0", "-5", "+5", "2147483648", "99999999999999999999"})
        QTest::addRow("process id %s", text)
            << QStringList{u"--when-exits"_s, QString::fromLatin1(text)}
            << u"veltrano: --when-exits '%1': no such process id"_s.arg(QString::fromLatin1(text));
    // Nothing is left as a name here: blanks are trimmed away, and a path that ends in a slash has
    // no file name behind it. The message quotes the value as typed, not what remained of it.
    for (const char *text : {"", "  ", "/usr/bin/"})
        QTest::addRow("program '%s'", text)
            << QStringList{u"--when-exits"_s, QString::fromLatin1(text)}
            << u"veltrano: --when-exits '%1': give a process id or a program's name"_s.arg(QString::fromLatin1(text));
    QTest::newRow("interface ''") << QStringList{u"--when-quiet=50"_s, u"--for=5m"_s, u"--interface="_s}
                                  << u"veltrano: --interface '': give an interface's name such as eth0"_s;
    // --by reads its value by the same rules as --at, so this row and the next expect the same two
    // messages under another option name.
    QTest::newRow("by 25:00") << QStringList{u"--when-idle=5m"_s, u"--by=25:00"_s}
                              << u"veltrano: --by '25:00': no such time of day"_s;
    QTest::newRow("by noon") << QStringList{u"--when-idle=5m"_s, u"--by=noon"_s}
                             << u"veltrano: --by 'noon'"_s + notTime;
    QTest::newRow("bad condition beside start")
        << QStringList{u"--start"_s, u"--when-exits=0"_s} << u"veltrano: --when-exits '0': no such process id"_s;
    // A wrong argument beside --start starts nothing.
    QTest::newRow("bad beside start") << QStringList{QStringLiteral("--start"), QStringLiteral("--in"),
                                                     QStringLiteral("5x")}
                                      << QStringLiteral("veltrano: --in '5x'") + notDuration;
}

void TestCommandLine::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);

    const CommandLineParse result = parse(arguments);
    // Exit code 2 sets a wrong command line apart from help and version, which end with 0.
    QCOMPARE(result.exit, std::optional<int>(2));
    QVERIFY(result.output.isEmpty());
    // Splitting "problem\nusage\n" gives three parts, the last one empty. A line break let through
    // from an argument would make it four, which is what the escaped rows guard against.
    const QStringList lines = result.error.split(u'\n');
    // The problem, the usage hint, and the newline that ends it.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), problem);
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("Usage: veltrano ")), qPrintable(lines.at(1)));
    QVERIFY(lines.at(1).contains(QStringLiteral("--help")));
    QVERIFY(lines.at(2).isEmpty());
    // Nothing read before the mistake may remain, so a caller that overlooked the exit code would
    // find no --start to act on.
    QVERIFY(result.request.isEmpty());
}

void TestCommandLine::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");

    const QString usage =
        QStringLiteral("Usage: veltrano [--action ACTION] [--in DURATION|--at TIME] [--start] [--hidden]");
    const QString version = QStringLiteral("Veltrano 3.1.0");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << usage;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << usage;
    // --help decides even behind an option that would start a schedule: the program prints and
    // ends.
    QTest::newRow("help wins over the rest")
        << QStringList{QStringLiteral("--start"), QStringLiteral("--help")} << usage;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version;
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << version;
}

void TestCommandLine::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);

    const CommandLineParse result = parse(arguments);
    QCOMPARE(result.exit, std::optional<int>(0));
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.output.section(u'\n', 0, 0), firstLine);
    // The rows for the version share this slot but have no option list to look at.
    if (firstLine.startsWith(QStringLiteral("Usage"))) {
        // Every option the program reads is explained; Qt's own stay out of sight.
        for (const char *option :
             {"--action <ACTION>", "--in <DURATION>", "--at <TIME>", "--start", "--hidden", "--postpone <DURATION>",
              "--snooze <DURATION>", "-h, --help", "-v, --version", "--when-exits <PID|NAME>", "--when-quiet <RATE>",
              "--for <DURATION>", "--interface <NAME>", "--when-idle <DURATION>", "--by <TIME>"})
            QVERIFY2(result.output.contains(QLatin1String(option)), option);
        // Qt's platform option is accepted, as accepted_data() shows, but the help does not
        // mention it.
        QVERIFY(!result.output.contains(QStringLiteral("platform")));
        // Keeps the help within a terminal of 80 columns. size() counts UTF-16 units, not the
        // width on screen.
        for (const QString &line : result.output.split(u'\n'))
            QVERIFY2(line.size() <= 80, qPrintable(line));
    }
}

// A time without a date means its next occurrence, strictly after now; a time with a date is taken
// as it is. The rows stand close to the points where the day changes.
void TestCommandLine::resolveAtTime_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QDateTime>("target");

    QTest::newRow("later today") << at(2027, 6, 15, 11, 53, 30) << QStringLiteral("12:00") << at(2027, 6, 15, 12, 0);
    // One millisecond before noon, 12:00 still means today. At 12:00 exactly, in the next row, it
    // means tomorrow.
    QTest::newRow("the minute before") << at(2027, 6, 15, 11, 59, 59, 999) << QStringLiteral("12:00")
                                       << at(2027, 6, 15, 12, 0);
    QTest::newRow("the minute has begun")
        << at(2027, 6, 15, 12, 0) << QStringLiteral("12:00") << at(2027, 6, 16, 12, 0);
    QTest::newRow("half a minute in") << at(2027, 6, 15, 12, 0, 30) << QStringLiteral("12:00")
                                      << at(2027, 6, 16, 12, 0);
    // The next 00:00 is half a minute away, but day, month and year all change on the way to it.
    QTest::newRow("midnight, end of year")
        << at(2027, 12, 31, 23, 59, 30) << QStringLiteral("00:00") << at(2028, 1, 1, 0, 0);
    // 21:00 has passed, so the target is the next day, and in 2028 that is 29 February and not 1
    // March.
    QTest::newRow("end of February") << at(2028, 2, 28, 22, 0) << QStringLiteral("21:00") << at(2028, 2, 29, 21, 0);
    // A written date is not moved forward even if it has passed. The resolver returns it
    // unchanged, so a caller can see that it lies in the past.
    QTest::newRow("date given, in the past")
        << at(2027, 6, 15, 12, 0) << QStringLiteral("2027-06-14 08:00") << at(2027, 6, 14, 8, 0);
    // Europe/Berlin: the night the clocks go back, 02:30 comes twice; the first is meant.
    QTest::newRow("autumn change") << at(2027, 10, 31, 1, 0) << QStringLiteral("02:30")
                                   << QDateTime(QDate(2027, 10, 31), QTime(2, 30));
}

void TestCommandLine::resolveAtTime()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, argument);
    QFETCH(QDateTime, target);

    const CommandLineParse result = parse({QStringLiteral("--at"), argument});
    // Stops here with the parser's message if the argument was refused, as the next line reads the
    // optional.
    QVERIFY2(result.request.atTime, qPrintable(result.error));
    const QDateTime resolved = ResolveAtTime(*result.request.atTime, now);
    QCOMPARE(resolved, target);
    // The target lies on the full minute even where now has seconds, as in the row that starts at
    // 11:53:30.
    QCOMPARE(resolved.time().second(), 0);
}

// Each shortcut of the installed launcher runs a command line the program accepts.
void TestCommandLine::launcherActions()
{
    // The folder comes from the environment. Without the variable the path starts at /dist, the
    // file does not open, and the failure message shows that path.
    QFile entry(qEnvironmentVariable("VELTRANO_SOURCE_DIR") + QStringLiteral("/dist/linux/veltrano.desktop.in"));
    QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(entry.fileName()));
    const QString text = QString::fromUtf8(entry.readAll());

    // Takes the id from a "[Desktop Action ...]" header and then the lines below it. A line that
    // is empty or begins with a bracket ends the body, so one action cannot pick up the Exec of
    // the next. The multiline option lets ^ match at the start of each line.
    const QRegularExpression section(QStringLiteral("^\\[Desktop Action ([^\\]]+)\\]\\n((?:[^\\[\\n][^\\n]*\\n?)*)"),
                                     QRegularExpression::MultilineOption);
    QHash<QString, int> minutesByName;
    // Kept in the order of the file, for the comparison with the Actions key at the end.
    QStringList ids;
    for (const QRegularExpressionMatch &match : section.globalMatch(text)) {
        ids << match.captured(1);
        const QString body = match.captured(2);
        // The equals sign right after Name leaves out translated keys, which have a language in
        // brackets there.
        const QString name = QRegularExpression(QStringLiteral("^Name=(.*)$"), QRegularExpression::MultilineOption)
                                 .match(body)
                                 .captured(1);
        const QString exec = QRegularExpression(QStringLiteral("^Exec=(.*)$"), QRegularExpression::MultilineOption)
                                 .match(body)
                                 .captured(1);
        // No field codes or quoting in these lines, so words are the arguments.
        const QStringList words = exec.split(u' ', Qt::SkipEmptyParts);
        // value(0) gives an empty string for an empty list, so an action without an Exec line
        // fails this check instead of reading past the end.
        QVERIFY2(words.value(0) == QStringLiteral("veltrano"), qPrintable(exec));
        // The words already begin with the program's name, so they go to the parser as they are;
        // parse() would add it a second time.
        const CommandLineParse result = ParseCommandLine(words, Version);
        QVERIFY2(!result.exit, qPrintable(exec + u' ' + result.error));
        QCOMPARE(result.request.action, std::optional(ActionKind::PowerOff));
        QVERIFY(result.request.start);
        QVERIFY(result.request.countdown);
        // Counted in minutes, so the check does not depend on how the line writes its duration:
        // 60m and 1h both give 1 * 60 + 0 = 60.
        minutesByName.insert(name, result.request.countdown->hours * 60 + result.request.countdown->minutes);
    }
    // The names are what the user reads in the launcher, so this ties each text to the time its
    // command really sets. A missing or additional name fails too.
    const QHash<QString, int> expected{{QStringLiteral("30 分钟后关机"), 30},
                                       {QStringLiteral("1 小时后关机"), 60},
                                       {QStringLiteral("2 小时后关机"), 120}};
    QCOMPARE(minutesByName, expected);
    const QString listed = QRegularExpression(QStringLiteral("^Actions=(.*)$"), QRegularExpression::MultilineOption)
                               .match(text)
                               .captured(1);
    // The key ends in a semicolon or not, and the empty part behind one is dropped. A section that
    // is not listed, a listed id without a section or another order makes the lists differ.
    QCOMPARE(listed.split(u';', Qt::SkipEmptyParts), ids);
}

void TestCommandLine::residentQueries_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The enum goes into the table as an int, which needs no meta-type declaration; the slot casts
    // its result in the same way.
    QTest::addColumn<int>("query");
    // The column is unsigned, so the numbers below carry a u: a plain 10 would be an int and not
    // fit.
    QTest::addColumn<uint>("minutes");
    QTest::newRow("postpone 10m") << QStringList{QStringLiteral("--postpone"), QStringLiteral("10m")}
                                  << int(ResidentQuery::Postpone) << 10u;
    QTest::newRow("postpone 1h30m") << QStringList{QStringLiteral("--postpone=1h30m")} << int(ResidentQuery::Postpone)
                                    << 90u;
    // 25 * 60 = 1500. A condition would refuse 25 hours, but a postponement is passed on whatever
    // its total.
    QTest::newRow("postpone 25h") << QStringList{QStringLiteral("--postpone=25h")} << int(ResidentQuery::Postpone)
                                  << 1500u;
    // Zero passes here, while --in refuses it.
    QTest::newRow("postpone 0m") << QStringList{QStringLiteral("--postpone=0m")} << int(ResidentQuery::Postpone) << 0u;
    // A number too large for the field is held at the largest unsigned 32-bit value instead of
    // wrapping, so it still arrives as far too long and not as some short delay.
    QTest::newRow("postpone huge") << QStringList{QStringLiteral("--postpone=99999999999999999999m")}
                                   << int(ResidentQuery::Postpone) << 4'294'967'295u;
    QTest::newRow("snooze 1m") << QStringList{QStringLiteral("--snooze"), QStringLiteral("1m")}
                               << int(ResidentQuery::Snooze) << 1u;
    QTest::newRow("status") << QStringList{QStringLiteral("--status")} << int(ResidentQuery::Status) << 0u;
    QTest::newRow("cancel") << QStringList{QStringLiteral("--cancel")} << int(ResidentQuery::Cancel) << 0u;
    // A repeated flag says nothing new and is accepted. An option with a value is refused when
    // repeated, as "postpone twice" shows.
    QTest::newRow("given twice") << QStringList{QStringLiteral("--status"), QStringLiteral("--status")}
                                 << int(ResidentQuery::Status) << 0u;
    // "Goes alone" concerns the program's own options: a Qt option and its value may stand beside
    // a query.
    QTest::newRow("beside Qt's options") << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"),
                                                        QStringLiteral("--cancel")}
                                         << int(ResidentQuery::Cancel) << 0u;
    // Without a query the kind is None and the minutes are 0. The next row shows that the minutes
    // of a countdown do not end up in this field.
    QTest::newRow("nothing") << QStringList{} << int(ResidentQuery::None) << 0u;
    QTest::newRow("a schedule") << QStringList{QStringLiteral("--in"), QStringLiteral("1m"), QStringLiteral("--start")}
                                << int(ResidentQuery::None) << 0u;
}

void TestCommandLine::residentQueries()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, query);
    QFETCH(uint, minutes);
    const CommandLineParse result = parse(arguments);
    QVERIFY2(!result.exit, qPrintable(result.error));
    QCOMPARE(int(result.request.query), query);
    QCOMPARE(result.request.minutes, minutes);
    // A query alone is no empty request: it never just shows the window.
    QCOMPARE(result.request.isEmpty(), arguments.isEmpty());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
