// StartWhen's parameters as D-Bus's a{sv} and the socket's JSON deliver them: each condition's
// accepted forms come to the request the command line's options would make, and every value
// out of place or out of bounds is refused with a line that names it.
#include "ConditionBuilders.h"
#include "StartWhenParameters.h"

#include <QTest>

using namespace veltrano;
using namespace veltrano::test;
using namespace Qt::StringLiterals;

// Lets the start column carry this struct: Qt Test stores a cell by its meta-type and QFETCH hands
// it back as the same type. The macro has to stand at global scope, outside the namespace below,
// with the type's full name.
Q_DECLARE_METATYPE(veltrano::ConditionStart)

namespace {

} // namespace

// Both pairs of slots drive ReadConditionStart, one with input that must yield a request, the
// other with input that must yield a refusal text. No time zone is set up, since a latest time is
// compared as a separate QDate and QTime and never turned into an instant.
class TestStartWhenParameters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
};

// A row holds the raw input and the three parts of the request that vary with it. ConditionStart
// is filled in order: action, condition name, then the parameters by name. The C++ type of a
// parameter matters as much as its value, since it stands for the type the sender used.
void TestStartWhenParameters::accepted_data()
{
    QTest::addColumn<ConditionStart>("start");
    QTest::addColumn<std::optional<ActionKind>>("action");
    QTest::addColumn<RunCondition>("condition");
    QTest::addColumn<std::optional<AtTimeInput>>("latest");

    // Typed in full because the column holds std::optional<AtTimeInput>; a bare std::nullopt has a
    // type of its own and would not fit. The std::optional(...) around the actions is there for
    // the same reason.
    const auto none = std::optional<AtTimeInput>();
    QTest::newRow("pid as u") << ConditionStart{u"poweroff"_s, u"program-exits"_s, {{u"pid"_s, 4711u}}}
                              << std::optional(ActionKind::PowerOff) << ProcessCondition(4711) << none;
    // The action may also be given by its Chinese name. The start time needs more than 32 bits
    // (4294967295 is the most they hold), so a narrowed value would no longer equal the expected
    // one.
    QTest::newRow("pid as x, start time as t")
        << ConditionStart{u"关机"_s,
                          u"program-exits"_s,
                          {{u"pid"_s, qlonglong(4711)}, {u"startTime"_s, qulonglong(123'456'789'012ULL)}}}
        << std::optional(ActionKind::PowerOff) << ProcessCondition(4711, 123'456'789'012ULL) << none;
    // Blanks around the name are cut and just the part after the last slash is kept, so "
    // /usr/bin/ffmpeg " becomes "ffmpeg".
    QTest::newRow("name, a path's file") << ConditionStart{u"alarm"_s,
                                                           u"program-exits"_s,
                                                           {{u"name"_s, u" /usr/bin/ffmpeg "_s}}}
                                         << std::optional(ActionKind::Alarm) << ProgramCondition(u"ffmpeg"_s) << none;
    // No action: the window's list keeps its choice, as a command line without --action.
    QTest::newRow("user away, at the latest at a time of day")
        << ConditionStart{{}, u"user-idle"_s, {{u"seconds"_s, 1200u}, {u"latest"_s, u"23:30"_s}}}
        << std::optional<ActionKind>() << IdleCondition(1200)
        << std::optional(AtTimeInput{std::nullopt, QTime(23, 30)});
    // 60 is the shortest duration taken, here as a plain signed int. The longest, 86400, is in the
    // next row, so the two together hold both ends of the range open.
    QTest::newRow("user away, the bounds") << ConditionStart{u"lock"_s, u"user-idle"_s, {{u"seconds"_s, 60}}}
                                           << std::optional(ActionKind::Lock) << IdleCondition(60) << none;
    QTest::newRow("network, every interface")
        << ConditionStart{u"sleep"_s, u"network-quiet"_s, {{u"rate"_s, 50u}, {u"seconds"_s, qlonglong(86400)}}}
        << std::optional(ActionKind::Sleep) << QuietCondition(50, 86400) << none;
    // 1024 * 1024 = 1048576 is the highest rate taken. A latest value with a date fills both
    // halves of AtTimeInput, while a bare time of day leaves the date empty.
    QTest::newRow("network, one interface, a date")
        << ConditionStart{u"poweroff"_s,
                          u"network-quiet"_s,
                          {{u"rate"_s, qlonglong(1024 * 1024)},
                           {u"seconds"_s, 300u},
                           {u"interface"_s, u"eth0"_s},
                           {u"latest"_s, u"2027-06-15 23:00"_s}}}
        << std::optional(ActionKind::PowerOff) << QuietCondition(1024 * 1024, 300, u"eth0"_s)
        << std::optional(AtTimeInput{QDate(2027, 6, 15), QTime(23, 0)});
}

void TestStartWhenParameters::accepted()
{
    QFETCH(ConditionStart, start);
    QFETCH(std::optional<ActionKind>, action);
    QFETCH(RunCondition, condition);
    QFETCH(std::optional<AtTimeInput>, latest);

    QString problem;
    const std::optional<CommandLineRequest> request = ReadConditionStart(start, &problem);
    // Has to come before the request is used: QVERIFY2 leaves the function on failure, so the
    // arrows below never reach into an empty optional. On failure it prints the reason the reader
    // gave.
    QVERIFY2(request, qPrintable(problem));
    QCOMPARE(request->query, ResidentQuery::None);
    QVERIFY(request->start);
    // The condition must be the one thing that starts the run; a countdown or a fixed time set
    // beside it would compete with it.
    QVERIFY(!request->hidden && !request->countdown && !request->atTime);
    QCOMPARE(request->action, action);
    QCOMPARE(request->condition, std::optional(condition));
    QCOMPARE(request->latest, latest);
}

// The problem column holds the beginning of the refusal, not always the whole of it. Several rows
// stop at the semicolon or earlier, so the rest of the sentence can change without touching them.
// The part given still has to name the parameter or condition at fault.
void TestStartWhenParameters::refused_data()
{
    QTest::addColumn<ConditionStart>("start");
    QTest::addColumn<QString>("problem");

    const QString exits = u"program-exits"_s;
    const QString away = u"user-idle"_s;
    const QString network = u"network-quiet"_s;
    QTest::newRow("unknown action") << ConditionStart{u"explode"_s, exits, {{u"pid"_s, 1u}}}
                                    << u"action 'explode': no such action;"_s;
    // The parameters are empty as well, but the unknown condition is what gets reported: without a
    // known condition there is no list of parameters to check against.
    QTest::newRow("unknown condition") << ConditionStart{u"alarm"_s, u"cpu-quiet"_s, {}}
                                       << u"condition 'cpu-quiet': no such condition;"_s;
    QTest::newRow("condition in other case") << ConditionStart{u"alarm"_s, u"User-Idle"_s, {{u"seconds"_s, 60}}}
                                             << u"condition 'User-Idle': no such condition;"_s;
    QTest::newRow("neither pid nor name")
        << ConditionStart{u"alarm"_s, exits, {}} << u"program-exits needs pid or name, one of them"_s;
    QTest::newRow("pid and name") << ConditionStart{u"alarm"_s, exits, {{u"pid"_s, 5u}, {u"name"_s, u"sleep"_s}}}
                                  << u"program-exits needs pid or name, one of them"_s;
    // Numbers are not read out of text, even where the text would convert. The next two rows hold
    // the same line for a fraction, which is not rounded, and for true, which QVariant would turn
    // into 1, a possible pid.
    QTest::newRow("pid as text") << ConditionStart{u"alarm"_s, exits, {{u"pid"_s, u"4711"_s}}}
                                 << u"pid must be an integer (D-Bus type u or x)"_s;
    QTest::newRow("pid as a fraction") << ConditionStart{u"alarm"_s, exits, {{u"pid"_s, 4711.5}}}
                                       << u"pid must be an integer"_s;
    QTest::newRow("pid as truth") << ConditionStart{u"alarm"_s, exits, {{u"pid"_s, true}}}
                                  << u"pid must be an integer"_s;
    QTest::newRow("pid 0") << ConditionStart{u"alarm"_s, exits, {{u"pid"_s, 0u}}} << u"pid 0: no such process id"_s;
    QTest::newRow("negative pid") << ConditionStart{u"alarm"_s, exits, {{u"pid"_s, -1}}}
                                  << u"pid -1: no such process id"_s;
    // 2147483648 is one more than a signed 32-bit int holds. The message shows the number
    // unchanged, so the range is checked before the value is narrowed; narrowed first, it would
    // read -2147483648.
    QTest::newRow("pid beyond 31 bits") << ConditionStart{u"alarm"_s, exits, {{u"pid"_s, qlonglong(1) << 31}}}
                                        << u"pid 2147483648: no such process id"_s;
    QTest::newRow("start time with a name")
        << ConditionStart{u"alarm"_s, exits, {{u"name"_s, u"sleep"_s}, {u"startTime"_s, qulonglong(5)}}}
        << u"startTime goes with pid"_s;
    // The sign has to be checked before the value becomes unsigned, where -5 would turn into
    // 18446744073709551611 and look like a valid start time.
    QTest::newRow("negative start time") << ConditionStart{u"alarm"_s, exits, {{u"pid"_s, 5u}, {u"startTime"_s, -5}}}
                                         << u"startTime -5: a start time is 0 or more"_s;
    // Nothing is left after the last slash, so the name is empty. The message quotes the text as
    // given, not the empty rest.
    QTest::newRow("empty name") << ConditionStart{u"alarm"_s, exits, {{u"name"_s, u"/usr/bin/"_s}}}
                                << u"name '/usr/bin/': give a program's name"_s;
    QTest::newRow("name as a number") << ConditionStart{u"alarm"_s, exits, {{u"name"_s, 5}}}
                                      << u"name must be a text (D-Bus type s)"_s;
    QTest::newRow("another condition's parameter")
        << ConditionStart{u"alarm"_s, exits, {{u"pid"_s, 5u}, {u"seconds"_s, 60}}}
        << u"program-exits takes no parameter 'seconds' (it takes pid, startTime, name, latest)"_s;
    // Parameter names are matched by case. A pid is missing here too, so the expected text also
    // fixes the order: unknown names are reported before missing ones.
    QTest::newRow("parameter in other case")
        << ConditionStart{u"alarm"_s, exits, {{u"PID"_s, 5u}}} << u"program-exits takes no parameter 'PID'"_s;
    QTest::newRow("away without seconds")
        << ConditionStart{u"alarm"_s, away, {}} << u"user-idle needs seconds: how long it must last"_s;
    QTest::newRow("away under a minute") << ConditionStart{u"alarm"_s, away, {{u"seconds"_s, 59u}}}
                                         << u"seconds 59: the duration must be 60 to 86400 seconds"_s;
    // 59 and 86401 lie one step outside the range, and the accepted rows use 60 and 86400, so a
    // limit moved by one second breaks a row.
    QTest::newRow("away over a day") << ConditionStart{u"alarm"_s, away, {{u"seconds"_s, 86401u}}}
                                     << u"seconds 86401: the duration must be 60 to 86400 seconds"_s;
    QTest::newRow("away with a rate") << ConditionStart{u"alarm"_s, away, {{u"seconds"_s, 60u}, {u"rate"_s, 5u}}}
                                      << u"user-idle takes no parameter 'rate' (it takes seconds, latest)"_s;
    QTest::newRow("network without a rate")
        << ConditionStart{u"alarm"_s, network, {{u"seconds"_s, 60u}}} << u"network-quiet needs rate: KiB a second"_s;
    QTest::newRow("network without seconds")
        << ConditionStart{u"alarm"_s, network, {{u"rate"_s, 60u}}} << u"network-quiet needs seconds"_s;
    QTest::newRow("rate 0") << ConditionStart{u"alarm"_s, network, {{u"rate"_s, 0u}, {u"seconds"_s, 60u}}}
                            << u"rate 0: the rate must be 1 to 1048576 KiB a second"_s;
    QTest::newRow("rate over 1 GB/s") << ConditionStart{u"alarm"_s,
                                                        network,
                                                        {{u"rate"_s, 1024 * 1024 + 1}, {u"seconds"_s, 60u}}}
                                      << u"rate 1048577: the rate must be 1 to 1048576"_s;
    // qulonglong(-1) is 18446744073709551615, yet the message shows 9223372036854775807: a number
    // too large for qint64 is capped at its maximum. A plain cast would give -1 and report a
    // number the sender never wrote.
    QTest::newRow("rate beyond 63 bits") << ConditionStart{u"alarm"_s,
                                                           network,
                                                           {{u"rate"_s, qulonglong(-1)}, {u"seconds"_s, 60u}}}
                                         << u"rate 9223372036854775807: the rate must be"_s;
    // A blank interface is refused and not taken as every interface; for that the parameter is
    // left out. The message quotes the text after trimming, hence the empty quotes.
    QTest::newRow("empty interface") << ConditionStart{u"alarm"_s,
                                                       network,
                                                       {{u"rate"_s, 5u}, {u"seconds"_s, 60u}, {u"interface"_s, u" "_s}}}
                                     << u"interface '': give an interface's name"_s;
    QTest::newRow("interface as a number")
        << ConditionStart{u"alarm"_s, network, {{u"rate"_s, 5u}, {u"seconds"_s, 60u}, {u"interface"_s, 0}}}
        << u"interface must be a text"_s;
    QTest::newRow("latest not a time") << ConditionStart{u"alarm"_s,
                                                         away,
                                                         {{u"seconds"_s, 60u}, {u"latest"_s, u"soon"_s}}}
                                       << u"latest 'soon': not a time; write \"YYYY-MM-DD HH:MM\" or HH:MM"_s;
    // The form is right but February has no 30th day, which gets a message of its own, apart from
    // the one for text that is no time.
    QTest::newRow("latest no such date") << ConditionStart{u"alarm"_s,
                                                           away,
                                                           {{u"seconds"_s, 60u}, {u"latest"_s, u"2027-02-30 12:00"_s}}}
                                         << u"latest '2027-02-30 12:00': no such date"_s;
    // The number 1200 is not read as 12:00; a time has to come as text.
    QTest::newRow("latest as a number") << ConditionStart{u"alarm"_s, away, {{u"seconds"_s, 60u}, {u"latest"_s, 1200}}}
                                        << u"latest must be a text"_s;
}

void TestStartWhenParameters::refused()
{
    QFETCH(ConditionStart, start);
    QFETCH(QString, problem);

    QString said;
    QVERIFY(!ReadConditionStart(start, &said));
    QVERIFY2(said.startsWith(problem), qPrintable(said));
    // The refusal text goes on to the answer for the caller. Here the whole message is compared,
    // with said unshortened, so the prefix and the closing line break are fixed as well as the
    // status.
    const InstanceAnswer answer = ConditionStartRefusal(said);
    QCOMPARE(answer.status, CommandLineRefused);
    QCOMPARE(answer.message, u"veltrano: StartWhen refused: "_s + said + u'\n');
}

// Makes no application object: reading parameters needs no event loop.
QTEST_APPLESS_MAIN(TestStartWhenParameters)
#include "tst_startwhenparameters.moc"
