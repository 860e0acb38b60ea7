// One contract for the session's one running copy, whatever carries it (InstanceTransport.h):
// a later launch's request reaches the copy's handler and its answer comes back whole;
// oversized requests are refused before the handler sees them; "quitting" sends the launch
// round again; one claim at a time, free again once the copy lets go.
#include "InstanceTransport.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using namespace veltrano;

Q_DECLARE_METATYPE(InstanceRequest)
Q_DECLARE_METATYPE(InstanceAnswer)
Q_DECLARE_METATYPE(ResidentContact::Outcome)

namespace {

const QString Name = u"org.veltrano.Contract"_s;
const QString OlderName = u"org.veltrano.ContractOlder"_s;

// The later launch blocks; the copy answers on this thread's event loop meanwhile.
ResidentContact contactFromLaunch(const InstanceRequest &request, const QString &name = Name)
{
    ResidentContact contact;
    std::atomic<bool> done = false;
    std::thread launch([&] {
        contact = ContactResident(name, request);
        done = true;
    });
    // ContactResident gives up by itself after its own timeout.
    (void)QTest::qWaitFor([&] { return done.load(); }, 30000);
    launch.join();
    return contact;
}

ScheduleStatus someRun()
{
    return {true, u"关机"_s, true, 61, QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)), false, {}};
}

} // namespace

class TestInstanceContract : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void requests_data();
    void requests();
    void olderCopyCannotPostpone_data();
    void olderCopyCannotPostpone();
    void secondClaimFailsWhileTheFirstHolds();
    void releasedCopyAnswersQuittingAndFreesTheClaim();

private:
    std::unique_ptr<InstanceServer> m_copy;
    QList<InstanceRequest> m_seen;
    InstanceAnswer m_answer;
};

void TestInstanceContract::initTestCase()
{
    const QString missing = test::TransportMissing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    m_copy = test::MakeCopy();
    QCOMPARE(m_copy->claim(Name).outcome, InstanceClaim::Outcome::Claimed);
    m_copy->serve([this](const InstanceRequest &request) {
        m_seen << request;
        return m_answer;
    });
}

void TestInstanceContract::requests_data()
{
    QTest::addColumn<InstanceRequest>("request");
    QTest::addColumn<InstanceAnswer>("handlerAnswer");
    QTest::addColumn<ResidentContact::Outcome>("outcome");
    QTest::addColumn<InstanceAnswer>("answer");
    QTest::addColumn<bool>("handled"); // false: refused before the handler sees it

    const InstanceRequest start{InstanceCall::Apply, {u"--in"_s, u"90m"_s, u"--start"_s}, u"token-1"_s};
    const InstanceAnswer refusal{2, u"veltrano: 请输入正确的时间\n"_s, {}};
    const InstanceAnswer running{0, {}, ScheduleToMap(someRun())};
    const InstanceAnswer quitting{ResidentQuitting, u"veltrano: the running Veltrano is quitting\n"_s, {}};
    const auto answered = ResidentContact::Outcome::Answered;

    QTest::newRow("applied") << start << InstanceAnswer{} << answered << InstanceAnswer{} << true;
    QTest::newRow("shown") << InstanceRequest{InstanceCall::Show, {}, u"panel/veltrano/1-0-h_TIME42"_s}
                           << InstanceAnswer{} << answered << InstanceAnswer{} << true;
    QTest::newRow("nothing to do") << InstanceRequest{InstanceCall::Cancel, {}}
                                   << InstanceAnswer{1, u"veltrano: nothing to cancel\n"_s, {}} << answered
                                   << InstanceAnswer{1, u"veltrano: nothing to cancel\n"_s, {}} << true;
    QTest::newRow("refused") << start << refusal << answered << refusal << true;
    QTest::newRow("status") << InstanceRequest{InstanceCall::Status, {}} << running << answered << running << true;

    const InstanceAnswer postponed{0, u"veltrano: the schedule was postponed by 10 min\n"_s, {}};
    QTest::newRow("postpone") << InstanceRequest{InstanceCall::Postpone, {}, {}, 10} << postponed << answered
                              << postponed << true;
    const InstanceAnswer notRinging{1, u"veltrano: the alarm is not ringing\n"_s, {}};
    QTest::newRow("snooze") << InstanceRequest{InstanceCall::Snooze, {}, {}, 4'294'967'295u} << notRinging << answered
                            << notRinging << true;

    // The parameters come through with their values, a 64-bit start time whole.
    InstanceRequest startWhen{InstanceCall::StartWhen, {}};
    startWhen.start = {
        u"关机"_s, u"program-exits"_s, {{u"pid"_s, 4711u}, {u"startTime"_s, qulonglong(133'500'000'000'000'123ULL)}}};
    const InstanceAnswer noSuchProcess{2, u"veltrano: --start refused:\n没有这个进程！\n"_s, {}};
    QTest::newRow("start when") << startWhen << noSuchProcess << answered << noSuchProcess << true;
    InstanceRequest hugeStart{InstanceCall::StartWhen, {}};
    hugeStart.start = {u"alarm"_s, u"program-exits"_s, {{u"name"_s, QString(MaxFrameBytes + 1, u'x')}}};
    QTest::newRow("start when, too long")
        << hugeStart << InstanceAnswer{} << answered << OversizedRequestAnswer() << false;

    QStringList tooMany;
    for (int i = 0; i <= MaxRequestArguments; ++i)
        tooMany << u"--hidden"_s;
    QTest::newRow("too many arguments") << InstanceRequest{InstanceCall::Apply, tooMany} << InstanceAnswer{} << answered
                                        << OversizedRequestAnswer() << false;
    QTest::newRow("too long") << InstanceRequest{InstanceCall::Apply, {QString(MaxFrameBytes + 1, u'x')}}
                              << InstanceAnswer{} << answered << OversizedRequestAnswer() << false;
    // A copy that has begun to quit applies nothing: the launch goes round again.
    QTest::newRow("quitting") << start << quitting << ResidentContact::Outcome::Retry << InstanceAnswer{} << true;
}

void TestInstanceContract::requests()
{
    QFETCH(InstanceRequest, request);
    QFETCH(InstanceAnswer, handlerAnswer);
    QFETCH(ResidentContact::Outcome, outcome);
    QFETCH(InstanceAnswer, answer);
    QFETCH(bool, handled);

    m_seen.clear();
    m_answer = handlerAnswer;
    const ResidentContact contact = contactFromLaunch(request);
    QCOMPARE(contact.outcome, outcome);
    QCOMPARE(contact.answer.status, answer.status);
    QCOMPARE(contact.answer.message, answer.message);
    QVERIFY(ScheduleFromMap(contact.answer.schedule) == ScheduleFromMap(answer.schedule));
    QCOMPARE(m_seen.size(), handled ? 1 : 0);
    if (handled)
        QVERIFY(m_seen.first() == request);
}

void TestInstanceContract::olderCopyCannotPostpone_data()
{
    QTest::addColumn<InstanceRequest>("request");
    QTest::addColumn<QString>("says");
    QTest::newRow("postpone") << InstanceRequest{InstanceCall::Postpone, {}, {}, 10} << u"cannot postpone;"_s;
    QTest::newRow("snooze") << InstanceRequest{InstanceCall::Snooze, {}, {}, 10} << u"cannot snooze the alarm;"_s;
    InstanceRequest startWhen{InstanceCall::StartWhen, {}};
    startWhen.start = {u"alarm"_s, u"user-idle"_s, {{u"seconds"_s, 60u}}};
    QTest::newRow("start when") << startWhen << u"cannot start a run on a condition;"_s;
}

void TestInstanceContract::olderCopyCannotPostpone()
{
    QFETCH(InstanceRequest, request);
    QFETCH(QString, says);
    const std::unique_ptr<QObject> older = test::ServeOlderCopy(OlderName);
    // The launch hears at once that the copy is too old, rather than waiting for it to start.
    QElapsedTimer asked;
    asked.start();
    const ResidentContact contact = contactFromLaunch(request, OlderName);
    QVERIFY2(asked.elapsed() < 5000, qPrintable(QString::number(asked.elapsed())));
    QCOMPARE(contact.outcome, ResidentContact::Outcome::Answered);
    QCOMPARE(contact.answer.status, 2);
    QVERIFY2(contact.answer.message.startsWith(u"veltrano: the running Veltrano is older and "_s + says),
             qPrintable(contact.answer.message));
}

void TestInstanceContract::secondClaimFailsWhileTheFirstHolds()
{
    {
        const std::unique_ptr<InstanceServer> second = test::MakeCopy();
        QCOMPARE(second->claim(Name).outcome, InstanceClaim::Outcome::Taken);
        second->serve([](const InstanceRequest &) { return InstanceAnswer{}; });
    }
    // The second's try took nothing from the first: it still answers.
    m_seen.clear();
    m_answer = {};
    QCOMPARE(contactFromLaunch({InstanceCall::Show, {}}).outcome, ResidentContact::Outcome::Answered);
    QCOMPARE(m_seen.size(), 1);
}

void TestInstanceContract::releasedCopyAnswersQuittingAndFreesTheClaim()
{
    // Runs last: the copy starts to quit while a launch is already connected to it.
    const std::unique_ptr<test::EarlyCaller> early = test::ReachCopy(Name, *m_copy);
    m_copy->release();
    m_seen.clear();
    m_answer = {};
    const InstanceAnswer answer = early->ask({InstanceCall::Apply, {u"--in"_s, u"1m"_s, u"--start"_s}});
    QCOMPARE(answer.status, ResidentQuitting);
    QVERIFY(m_seen.isEmpty());
    // The claim is free at once: a launch finds no copy and becomes the next.
    QCOMPARE(contactFromLaunch({InstanceCall::Show, {}}).outcome, ResidentContact::Outcome::NoResident);
    const std::unique_ptr<InstanceServer> next = test::MakeCopy();
    QCOMPARE(next->claim(Name).outcome, InstanceClaim::Outcome::Claimed);
}

QTEST_GUILESS_MAIN(TestInstanceContract)
#include "tst_instancecontract.moc"
