// The run request: a command line's request, laid over what the inputs hold, comes to a typed
// schedule or to the refusal the window's own message box shows, on an injected moment.
#include "ConditionBuilders.h"
#include "RunRequest.h"

#include "ScheduleRules.h"

#include <QTest>

#include <functional>
#include <optional>

using namespace veltrano;
using namespace veltrano::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(veltrano::CommandLineRequest)
Q_DECLARE_METATYPE(veltrano::RunSchedule)

namespace {

// 12:00:30.4, off the whole second as a click is.
const QDateTime Now(QDate(2024, 5, 1), QTime(12, 0, 30, 400));

// What the inputs hold at start-up: the alarm, a countdown of 1 h, the pickers at noon.
const RunSchedule Inputs{ActionKind::Alarm, true, {1, 0}, QDateTime(QDate(2024, 5, 1), QTime(12, 0))};

CommandLineRequest countdownStart(int hours, int minutes)
{
    CommandLineRequest request;
    request.action = ActionKind::PowerOff;
    request.countdown = CountdownInput{hours, minutes};
    request.start = true;
    return request;
}

CommandLineRequest atTimeStart(QTime time, std::optional<QDate> date = std::nullopt)
{
    CommandLineRequest request;
    request.action = ActionKind::Lock;
    request.atTime = AtTimeInput{date, time};
    request.start = true;
    return request;
}

RunSchedule countdown(int hours, int minutes, ActionKind action = ActionKind::PowerOff)
{
    return {action, true, {hours, minutes}, Inputs.target};
}

RunSchedule atTime(const QDateTime &target)
{
    return {ActionKind::Lock, false, Inputs.length, target};
}

CommandLineRequest conditionStart(const RunCondition &condition, std::optional<AtTimeInput> latest = std::nullopt)
{
    CommandLineRequest request;
    request.action = ActionKind::PowerOff;
    request.condition = condition;
    request.latest = latest;
    request.start = true;
    return request;
}

// The clock inputs stay as they were beside a condition, for the user who goes back to them.
RunSchedule onCondition(const RunCondition &condition, const QDateTime &latest = {},
                        ActionKind action = ActionKind::PowerOff)
{
    return {action, Inputs.countdown, Inputs.length, Inputs.target, condition, latest};
}

} // namespace

class TestRunRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolves_data();
    void resolves();
    void overCondition_data();
    void overCondition();
};

void TestRunRequest::resolves_data()
{
    QTest::addColumn<CommandLineRequest>("request");
    QTest::addColumn<RunSchedule>("schedule");
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("refusal");

    const QString refused = StartRefusalText();
    const QDate today = Now.date();

    QTest::newRow("countdown 1 min: the shortest") << countdownStart(0, 1) << countdown(0, 1) << true << QString();
    QTest::newRow("countdown 99 h 60 min") << countdownStart(99, 60) << countdown(99, 60) << true << QString();
    QTest::newRow("countdown 0 min") << countdownStart(0, 0) << countdown(0, 0) << false << refused;

    QTest::newRow("at-time later today") << atTimeStart(QTime(13, 15)) << atTime(QDateTime(today, QTime(13, 15)))
                                         << true << QString();
    QTest::newRow("at-time passed today: tomorrow")
        << atTimeStart(QTime(9, 0)) << atTime(QDateTime(today.addDays(1), QTime(9, 0))) << true << QString();
    QTest::newRow("at-time this very minute: tomorrow")
        << atTimeStart(QTime(12, 0)) << atTime(QDateTime(today.addDays(1), QTime(12, 0))) << true << QString();
    // 12:06:00 is 5 min 29.6 s ahead: five whole minutes.
    QTest::newRow("exactly 5 whole minutes ahead")
        << atTimeStart(QTime(12, 6)) << atTime(QDateTime(today, QTime(12, 6))) << true << QString();
    // 12:05:00 is 4 min 29.6 s ahead.
    QTest::newRow("4 whole minutes ahead")
        << atTimeStart(QTime(12, 5)) << atTime(QDateTime(today, QTime(12, 5))) << false << refused;
    QTest::newRow("a dated target already passed")
        << atTimeStart(QTime(12, 30), today.addDays(-1)) << atTime(QDateTime(today.addDays(-1), QTime(12, 30))) << false
        << refused;

    // Without --start: a draft for the inputs, never refused, whatever it holds.
    CommandLineRequest draft = atTimeStart(QTime(12, 1));
    draft.start = false;
    QTest::newRow("draft too near") << draft << atTime(QDateTime(today, QTime(12, 1))) << false << QString();
    // What the request leaves out stays as the inputs hold it.
    CommandLineRequest actionOnly;
    actionOnly.action = ActionKind::Sleep;
    QTest::newRow("only an action") << actionOnly << countdown(1, 0, ActionKind::Sleep) << false << QString();
    CommandLineRequest startOnly;
    startOnly.start = true;
    QTest::newRow("only --start") << startOnly << Inputs << true << QString();

    // A condition over the clock inputs: whether it can be watched is the run's to say.
    RunCondition program;
    program.kind = ConditionKind::ProgramExits;
    program.program = u"ffmpeg"_s;
    QTest::newRow("condition over a countdown") << conditionStart(program) << onCondition(program) << true << QString();
    QTest::newRow("condition out of bounds: the run refuses it")
        << conditionStart(IdleCondition(0)) << onCondition(IdleCondition(0)) << true << QString();
    QTest::newRow("by later today") << conditionStart(IdleCondition(600), AtTimeInput{std::nullopt, QTime(23, 0)})
                                    << onCondition(IdleCondition(600), QDateTime(today, QTime(23, 0))) << true
                                    << QString();
    QTest::newRow("by a passed minute: tomorrow")
        << conditionStart(IdleCondition(600), AtTimeInput{std::nullopt, QTime(12, 0)})
        << onCondition(IdleCondition(600), QDateTime(today.addDays(1), QTime(12, 0))) << true << QString();
    QTest::newRow("by a dated moment") << conditionStart(IdleCondition(600),
                                                         AtTimeInput{today.addDays(2), QTime(6, 30)})
                                       << onCondition(IdleCondition(600), QDateTime(today.addDays(2), QTime(6, 30)))
                                       << true << QString();
    CommandLineRequest conditionDraft = conditionStart(program);
    conditionDraft.start = false;
    QTest::newRow("condition draft") << conditionDraft << onCondition(program) << false << QString();
}

// A run on a condition the inputs hold, beside a countdown no start would take: a start judges
// the condition, not the clock inputs left from before.
RunSchedule conditionInputs()
{
    RunSchedule schedule = onCondition(IdleCondition(600), QDateTime(Now.date(), QTime(23, 0)), ActionKind::Restart);
    schedule.length = {0, 0};
    return schedule;
}

void TestRunRequest::overCondition_data()
{
    QTest::addColumn<CommandLineRequest>("request");
    QTest::addColumn<RunSchedule>("schedule");
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("refusal");
    const RunSchedule current = conditionInputs();
    const auto changed = [&current](const std::function<void(RunSchedule &)> &change) {
        RunSchedule schedule = current;
        change(schedule);
        return schedule;
    };

    // Back to the clock: the condition and its latest moment go.
    QTest::newRow("a countdown") << countdownStart(0, 45) << countdown(0, 45) << true << QString();
    QTest::newRow("an at-time") << atTimeStart(QTime(13, 15)) << changed([](RunSchedule &schedule) {
        schedule = {ActionKind::Lock, false, {0, 0}, QDateTime(Now.date(), QTime(13, 15))};
    }) << true << QString();
    QTest::newRow("a countdown refused") << countdownStart(0, 0) << countdown(0, 0) << false << StartRefusalText();
    // What the request leaves out stays: the condition with its latest moment.
    CommandLineRequest actionOnly;
    actionOnly.action = ActionKind::Sleep;
    QTest::newRow("only an action") << actionOnly
                                    << changed([](RunSchedule &schedule) { schedule.action = ActionKind::Sleep; })
                                    << false << QString();
    CommandLineRequest startOnly;
    startOnly.start = true;
    QTest::newRow("only --start") << startOnly << current << true << QString();
    // A new condition without --by has no latest moment.
    QTest::newRow("another condition") << conditionStart(IdleCondition(1200)) << changed([](RunSchedule &schedule) {
        schedule.action = ActionKind::PowerOff;
        schedule.condition = IdleCondition(1200);
        schedule.latest = {};
    }) << true << QString();
}

void TestRunRequest::overCondition()
{
    QFETCH(CommandLineRequest, request);
    QFETCH(RunSchedule, schedule);
    QFETCH(bool, start);
    QFETCH(QString, refusal);
    const RunRequestOutcome outcome = ResolveRunRequest(request, conditionInputs(), Now);
    QVERIFY(outcome.schedule == schedule);
    QCOMPARE(outcome.start, start);
    QCOMPARE(outcome.refusal, refusal);
}

void TestRunRequest::resolves()
{
    QFETCH(CommandLineRequest, request);
    QFETCH(RunSchedule, schedule);
    QFETCH(bool, start);
    QFETCH(QString, refusal);

    const RunRequestOutcome outcome = ResolveRunRequest(request, Inputs, Now);
    QCOMPARE(outcome.schedule.action, schedule.action);
    QCOMPARE(outcome.schedule.countdown, schedule.countdown);
    QCOMPARE(outcome.schedule.length, schedule.length);
    QCOMPARE(outcome.schedule.target, schedule.target);
    QCOMPARE(outcome.schedule.condition, schedule.condition);
    QCOMPARE(outcome.schedule.latest, schedule.latest);
    QCOMPARE(outcome.start, start);
    QCOMPARE(outcome.refusal, refusal);
}

QTEST_GUILESS_MAIN(TestRunRequest)
#include "tst_runrequest.moc"
