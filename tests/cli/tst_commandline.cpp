#include "CommandLine.h"

#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace veltrano;
using veltrano::test::at;
using veltrano::test::UseTimeZone;

Q_DECLARE_METATYPE(std::optional<ActionKind>)
Q_DECLARE_METATYPE(std::optional<CountdownInput>)
Q_DECLARE_METATYPE(std::optional<AtTimeInput>)

namespace {

const QString Version = QStringLiteral("3.1.0");

CommandLineParse parse(const QStringList &arguments)
{
    return ParseCommandLine(QStringList{QStringLiteral("veltrano")} + arguments, Version);
}

QString notDurationText()
{
    return QStringLiteral(": not a duration; write hours and minutes such as 45m, 2h or 1h30m");
}

std::optional<CountdownInput> countdown(int hours, int minutes)
{
    return CountdownInput{hours, minutes};
}

std::optional<AtTimeInput> atTime(int hour, int minute, std::optional<QDate> date = std::nullopt)
{
    return AtTimeInput{date, QTime(hour, minute)};
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void accepted_data();
    void accepted();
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

    const std::optional<ActionKind> noAction;
    const std::optional<CountdownInput> noCountdown;
    const std::optional<AtTimeInput> noAt;
    QTest::newRow("nothing") << QStringList{} << noAction << noCountdown << noAt << false << false;

    // Every list text and every alias names its action.
    const QStringList texts = ActionListTexts();
    const QStringList aliases{QStringLiteral("alarm"),     QStringLiteral("reboot"),      QStringLiteral("poweroff"),
                              QStringLiteral("logout"),    QStringLiteral("sleep"),       QStringLiteral("standby"),
                              QStringLiteral("hibernate"), QStringLiteral("monitor-off"), QStringLiteral("lock"),
                              QStringLiteral("hangup")};
    for (int i = 0; i < ActionCount; ++i) {
        const std::optional<ActionKind> kind = static_cast<ActionKind>(i);
        QTest::addRow("text %s", qPrintable(texts.at(i)))
            << QStringList{QStringLiteral("--action"), texts.at(i)} << kind << noCountdown << noAt << false << false;
        QTest::addRow("alias %s", qPrintable(aliases.at(i))) << QStringList{QStringLiteral("--action=") + aliases.at(i)}
                                                             << kind << noCountdown << noAt << false << false;
    }
    QTest::newRow("alias in capitals") << QStringList{QStringLiteral("--action"), QStringLiteral("PowerOff")}
                                       << std::optional(ActionKind::PowerOff) << noCountdown << noAt << false << false;

    QTest::newRow("45m") << QStringList{QStringLiteral("--in"), QStringLiteral("45m")} << noAction << countdown(0, 45)
                         << noAt << false << false;
    QTest::newRow("2h") << QStringList{QStringLiteral("--in"), QStringLiteral("2h")} << noAction << countdown(2, 0)
                        << noAt << false << false;
    QTest::newRow("1h30m") << QStringList{QStringLiteral("--in=1h30m")} << noAction << countdown(1, 30) << noAt << false
                           << false;
    QTest::newRow("spinner bounds 99h60m") << QStringList{QStringLiteral("--in"), QStringLiteral("99h60m")} << noAction
                                           << countdown(99, 60) << noAt << false << false;
    // Counted as a user counts: the total fills the spinners with its hours and minutes.
    QTest::newRow("90m") << QStringList{QStringLiteral("--in"), QStringLiteral("90m")} << noAction << countdown(1, 30)
                         << noAt << false << false;
    QTest::newRow("1h60m") << QStringList{QStringLiteral("--in"), QStringLiteral("1h60m")} << noAction
                           << countdown(2, 0) << noAt << false << false;
    QTest::newRow("6000m is the longest") << QStringList{QStringLiteral("--in"), QStringLiteral("6000m")} << noAction
                                          << countdown(99, 60) << noAt << false << false;
    QTest::newRow("98h119m") << QStringList{QStringLiteral("--in"), QStringLiteral("98h119m")} << noAction
                             << countdown(99, 59) << noAt << false << false;
    QTest::newRow("1m") << QStringList{QStringLiteral("--in"), QStringLiteral("1m")} << noAction << countdown(0, 1)
                        << noAt << false << false;
    QTest::newRow("0h1m") << QStringList{QStringLiteral("--in"), QStringLiteral("0h1m")} << noAction << countdown(0, 1)
                          << noAt << false << false;

    QTest::newRow("at HH:MM") << QStringList{QStringLiteral("--at"), QStringLiteral("07:05")} << noAction << noCountdown
                              << atTime(7, 5) << false << false;
    QTest::newRow("at H:MM") << QStringList{QStringLiteral("--at"), QStringLiteral("7:05")} << noAction << noCountdown
                             << atTime(7, 5) << false << false;
    QTest::newRow("at date and time") << QStringList{QStringLiteral("--at"), QStringLiteral("2027-02-28 23:59")}
                                      << noAction << noCountdown << atTime(23, 59, QDate(2027, 2, 28)) << false
                                      << false;
    QTest::newRow("at leap day") << QStringList{QStringLiteral("--at"), QStringLiteral("2028-02-29 00:00")} << noAction
                                 << noCountdown << atTime(0, 0, QDate(2028, 2, 29)) << false << false;

    QTest::newRow("start") << QStringList{QStringLiteral("--start")} << noAction << noCountdown << noAt << true
                           << false;
    QTest::newRow("hidden") << QStringList{QStringLiteral("--hidden")} << noAction << noCountdown << noAt << false
                            << true;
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
    QVERIFY2(!result.exit, qPrintable(result.error));
    QVERIFY(result.output.isEmpty());
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.request.action, action);
    QVERIFY(result.request.countdown == countdown);
    QVERIFY(result.request.atTime == atTime);
    QCOMPARE(result.request.start, start);
    QCOMPARE(result.request.hidden, hidden);
}

void TestCommandLine::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");

    QTest::newRow("unknown option") << QStringList{QStringLiteral("--shutdown")}
                                    << QStringLiteral("veltrano: Unknown option 'shutdown'.");
    QTest::newRow("value to a flag") << QStringList{QStringLiteral("--start=now")}
                                     << QStringLiteral("veltrano: Unexpected value after '--start'.");
    QTest::newRow("missing value") << QStringList{QStringLiteral("--in")}
                                   << QStringLiteral("veltrano: Missing value after '--in'.");
    QTest::newRow("stray argument") << QStringList{QStringLiteral("30m")}
                                    << QStringLiteral("veltrano: unexpected argument '30m'");
    // A line break in an argument does not break the one line.
    QTest::newRow("line break in a value") << QStringList{QStringLiteral("--in"), QStringLiteral("1h\n3")}
                                           << QStringLiteral("veltrano: --in '1h\\x0a3'") + notDurationText();
    QTest::newRow("line break in an option")
        << QStringList{QStringLiteral("--st\rart")} << QStringLiteral("veltrano: Unknown option 'st\\x0dart'.");
    QTest::newRow("unknown action") << QStringList{QStringLiteral("--action"), QStringLiteral("shutdown")}
                                    << QStringLiteral("veltrano: --action 'shutdown': no such action; give a text "
                                                      "of the window's list (such as 关机) or alarm, reboot, "
                                                      "poweroff, logout, sleep, standby, hibernate, monitor-off, "
                                                      "lock, hangup");
    QTest::newRow("empty action") << QStringList{QStringLiteral("--action=")}
                                  << QStringLiteral("veltrano: --action '': no such action; give a text of the "
                                                    "window's list (such as 关机) or alarm, reboot, poweroff, "
                                                    "logout, sleep, standby, hibernate, monitor-off, lock, hangup");
    QTest::newRow("action twice") << QStringList{QStringLiteral("--action"), QStringLiteral("lock"),
                                                 QStringLiteral("--action"), QStringLiteral("alarm")}
                                  << QStringLiteral("veltrano: --action is given more than once");

    const QString notDuration = notDurationText();
    for (const char *text : {"45", "m", "h", "", "1m30h", "1.5h", "-5m", "45 m", "45min", "1h 30m", "٤٥m"})
        QTest::addRow("duration '%s'", text)
            << QStringList{QStringLiteral("--in"), QString::fromUtf8(text)}
            << QStringLiteral("veltrano: --in '%1'").arg(QString::fromUtf8(text)) + notDuration;
    QTest::newRow("100 hours") << QStringList{QStringLiteral("--in"), QStringLiteral("100h")}
                               << QStringLiteral("veltrano: --in '100h': the hours must be 0 to 99");
    QTest::newRow("huge hours") << QStringList{QStringLiteral("--in"), QStringLiteral("99999999999h")}
                                << QStringLiteral("veltrano: --in '99999999999h': the hours must be 0 to 99");
    QTest::newRow("one minute past the longest") << QStringList{QStringLiteral("--in"), QStringLiteral("99h61m")}
                                                 << QStringLiteral("veltrano: --in '99h61m': a countdown lasts at "
                                                                   "most 99 h 60 min");
    QTest::newRow("6001m") << QStringList{QStringLiteral("--in"), QStringLiteral("6001m")}
                           << QStringLiteral("veltrano: --in '6001m': a countdown lasts at most 99 h 60 min");
    QTest::newRow("huge minutes") << QStringList{QStringLiteral("--in"), QStringLiteral("99999999999999999999m")}
                                  << QStringLiteral("veltrano: --in '99999999999999999999m': a countdown lasts at "
                                                    "most 99 h 60 min");
    for (const char *query : {"--status", "--cancel", "--postpone=10m", "--snooze=10m"}) {
        for (const char *other : {"--start", "--hidden", "--in=5m", "--action=lock", "--status", "--cancel",
                                  "--postpone=5m", "--snooze=5m"}) {
            if (QByteArray(query).split('=').constFirst() == QByteArray(other).split('=').constFirst())
                continue;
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
    QTest::newRow("snooze 100 hours") << QStringList{QStringLiteral("--snooze"), QStringLiteral("100h")}
                                      << QStringLiteral("veltrano: --snooze '100h': the hours must be 0 to 99");
    QTest::newRow("postpone twice") << QStringList{QStringLiteral("--postpone=1m"), QStringLiteral("--postpone=2m")}
                                    << QStringLiteral("veltrano: --postpone is given more than once");
    QTest::newRow("zero") << QStringList{QStringLiteral("--in"), QStringLiteral("0h0m")}
                          << QStringLiteral("veltrano: --in '0h0m': a countdown lasts at least 1 minute");

    const QString notTime = QStringLiteral(": not a time; write \"YYYY-MM-DD HH:MM\" or HH:MM");
    for (const char *text :
         {"noon", "12", "12:5", "12:00:00", "2027-06-15", "2027-6-15 12:00", "2027-06-15T12:00", "tomorrow 12:00", ""})
        QTest::addRow("time '%s'", text) << QStringList{QStringLiteral("--at"), QString::fromUtf8(text)}
                                         << QStringLiteral("veltrano: --at '%1'").arg(QString::fromUtf8(text))
                + notTime;
    QTest::newRow("24:00") << QStringList{QStringLiteral("--at"), QStringLiteral("24:00")}
                           << QStringLiteral("veltrano: --at '24:00': no such time of day");
    QTest::newRow("12:60") << QStringList{QStringLiteral("--at"), QStringLiteral("12:60")}
                           << QStringLiteral("veltrano: --at '12:60': no such time of day");
    QTest::newRow("30 February") << QStringList{QStringLiteral("--at"), QStringLiteral("2027-02-30 10:00")}
                                 << QStringLiteral("veltrano: --at '2027-02-30 10:00': no such date");
    QTest::newRow("in with at") << QStringList{QStringLiteral("--in"), QStringLiteral("1h"), QStringLiteral("--at"),
                                               QStringLiteral("12:00")}
                                << QStringLiteral("veltrano: --in and --at cannot go together: a schedule is a "
                                                  "countdown or a time");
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
    QCOMPARE(result.exit, std::optional<int>(2));
    QVERIFY(result.output.isEmpty());
    const QStringList lines = result.error.split(u'\n');
    // The problem, the usage hint, and the newline that ends it.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), problem);
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("Usage: veltrano ")), qPrintable(lines.at(1)));
    QVERIFY(lines.at(1).contains(QStringLiteral("--help")));
    QVERIFY(lines.at(2).isEmpty());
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
    if (firstLine.startsWith(QStringLiteral("Usage"))) {
        // Every option the program reads is explained; Qt's own stay out of sight.
        for (const char *option : {"--action <ACTION>", "--in <DURATION>", "--at <TIME>", "--start", "--hidden",
                                   "--postpone <DURATION>", "--snooze <DURATION>", "-h, --help", "-v, --version"})
            QVERIFY2(result.output.contains(QLatin1String(option)), option);
        QVERIFY(!result.output.contains(QStringLiteral("platform")));
        for (const QString &line : result.output.split(u'\n'))
            QVERIFY2(line.size() <= 80, qPrintable(line));
    }
}

void TestCommandLine::resolveAtTime_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QDateTime>("target");

    QTest::newRow("later today") << at(2027, 6, 15, 11, 53, 30) << QStringLiteral("12:00") << at(2027, 6, 15, 12, 0);
    QTest::newRow("the minute before") << at(2027, 6, 15, 11, 59, 59, 999) << QStringLiteral("12:00")
                                       << at(2027, 6, 15, 12, 0);
    QTest::newRow("the minute has begun")
        << at(2027, 6, 15, 12, 0) << QStringLiteral("12:00") << at(2027, 6, 16, 12, 0);
    QTest::newRow("half a minute in") << at(2027, 6, 15, 12, 0, 30) << QStringLiteral("12:00")
                                      << at(2027, 6, 16, 12, 0);
    QTest::newRow("midnight, end of year")
        << at(2027, 12, 31, 23, 59, 30) << QStringLiteral("00:00") << at(2028, 1, 1, 0, 0);
    QTest::newRow("end of February") << at(2028, 2, 28, 22, 0) << QStringLiteral("21:00") << at(2028, 2, 29, 21, 0);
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
    QVERIFY2(result.request.atTime, qPrintable(result.error));
    const QDateTime resolved = ResolveAtTime(*result.request.atTime, now);
    QCOMPARE(resolved, target);
    QCOMPARE(resolved.time().second(), 0);
}

// Each shortcut of the installed launcher runs a command line the program accepts.
void TestCommandLine::launcherActions()
{
    QFile entry(qEnvironmentVariable("VELTRANO_SOURCE_DIR") + QStringLiteral("/dist/linux/veltrano.desktop.in"));
    QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(entry.fileName()));
    const QString text = QString::fromUtf8(entry.readAll());

    const QRegularExpression section(QStringLiteral("^\\[Desktop Action ([^\\]]+)\\]\\n((?:[^\\[\\n][^\\n]*\\n?)*)"),
                                     QRegularExpression::MultilineOption);
    QHash<QString, int> minutesByName;
    QStringList ids;
    for (const QRegularExpressionMatch &match : section.globalMatch(text)) {
        ids << match.captured(1);
        const QString body = match.captured(2);
        const QString name = QRegularExpression(QStringLiteral("^Name=(.*)$"), QRegularExpression::MultilineOption)
                                 .match(body)
                                 .captured(1);
        const QString exec = QRegularExpression(QStringLiteral("^Exec=(.*)$"), QRegularExpression::MultilineOption)
                                 .match(body)
                                 .captured(1);
        // No field codes or quoting in these lines, so words are the arguments.
        const QStringList words = exec.split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(words.value(0) == QStringLiteral("veltrano"), qPrintable(exec));
        const CommandLineParse result = ParseCommandLine(words, Version);
        QVERIFY2(!result.exit, qPrintable(exec + u' ' + result.error));
        QCOMPARE(result.request.action, std::optional(ActionKind::PowerOff));
        QVERIFY(result.request.start);
        QVERIFY(result.request.countdown);
        minutesByName.insert(name, result.request.countdown->hours * 60 + result.request.countdown->minutes);
    }
    const QHash<QString, int> expected{{QStringLiteral("30 分钟后关机"), 30},
                                       {QStringLiteral("1 小时后关机"), 60},
                                       {QStringLiteral("2 小时后关机"), 120}};
    QCOMPARE(minutesByName, expected);
    const QString listed = QRegularExpression(QStringLiteral("^Actions=(.*)$"), QRegularExpression::MultilineOption)
                               .match(text)
                               .captured(1);
    QCOMPARE(listed.split(u';', Qt::SkipEmptyParts), ids);
}

void TestCommandLine::residentQueries_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("query");
    QTest::addColumn<uint>("minutes");
    QTest::newRow("postpone 10m") << QStringList{QStringLiteral("--postpone"), QStringLiteral("10m")}
                                  << int(ResidentQuery::Postpone) << 10u;
    QTest::newRow("postpone 1h30m") << QStringList{QStringLiteral("--postpone=1h30m")} << int(ResidentQuery::Postpone)
                                    << 90u;
    QTest::newRow("postpone 25h") << QStringList{QStringLiteral("--postpone=25h")} << int(ResidentQuery::Postpone)
                                  << 1500u;
    QTest::newRow("postpone 0m") << QStringList{QStringLiteral("--postpone=0m")} << int(ResidentQuery::Postpone) << 0u;
    QTest::newRow("postpone huge") << QStringList{QStringLiteral("--postpone=99999999999999999999m")}
                                   << int(ResidentQuery::Postpone) << 4'294'967'295u;
    QTest::newRow("snooze 1m") << QStringList{QStringLiteral("--snooze"), QStringLiteral("1m")}
                               << int(ResidentQuery::Snooze) << 1u;
    QTest::newRow("status") << QStringList{QStringLiteral("--status")} << int(ResidentQuery::Status) << 0u;
    QTest::newRow("cancel") << QStringList{QStringLiteral("--cancel")} << int(ResidentQuery::Cancel) << 0u;
    QTest::newRow("given twice") << QStringList{QStringLiteral("--status"), QStringLiteral("--status")}
                                 << int(ResidentQuery::Status) << 0u;
    QTest::newRow("beside Qt's options") << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"),
                                                        QStringLiteral("--cancel")}
                                         << int(ResidentQuery::Cancel) << 0u;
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
