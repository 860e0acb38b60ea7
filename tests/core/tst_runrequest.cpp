// The run request: a command line's request, laid over what the inputs hold, comes to a typed
// schedule or to the refusal the window's own message box shows, on an injected moment.
#include "RunRequest.h"

#include "ScheduleRules.h"

#include <QTest>

#include <optional>

using namespace veltrano;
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

} // namespace

class TestRunRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolves_data();
    void resolves();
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
    QCOMPARE(outcome.start, start);
    QCOMPARE(outcome.refusal, refusal);
}

QTEST_GUILESS_MAIN(TestRunRequest)
#include "tst_runrequest.moc"
