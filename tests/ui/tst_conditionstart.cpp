// StartWhen on the real window: a script's run on a condition starts as a forwarded --start
// does, the watch gets the typed condition, Status tells the waiting run without a firing
// moment and the met one with it; each refusal (a parameter, the watch, a run already going)
// changes nothing.
#include "TryMacros.h"
#include "WindowTest.h"

#include "ConditionRules.h"
#include "ConditionWatch.h"
#include "RunModel.h"
#include "TfShutDown1.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

namespace {

// A program-exits watch that takes what it is given, or refuses.
class FakeWatch final : public ConditionWatch
{
public:
    QString refusal;
    QList<RunCondition> started;

    QString start(const RunCondition &condition) override
    {
        if (!refusal.isEmpty())
            return refusal;
        started << condition;
        m_watching = true;
        return {};
    }
    void stop() override { m_watching = false; }
    bool isWatching() const override { return m_watching; }
    QString progressText() const override { return u"等待 sleep 退出"_s; }

private:
    bool m_watching = false;
};

InstanceRequest startWhen(const QString &action, const QString &condition, const QVariantMap &parameters)
{
    InstanceRequest request{InstanceCall::StartWhen, {}};
    request.start = {action, condition, parameters};
    return request;
}

} // namespace

class TestConditionStart : public WindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void refusalsChangeNothing();
    void waitingThenMet();

private:
    void prepareCase() override { f->window->run().setConditionWatches({&m_watch, nullptr, nullptr}); }
    ScheduleStatus status() const
    {
        return ScheduleFromMap(f->window->AnswerInstanceRequest({InstanceCall::Status, {}}).schedule);
    }

    FakeWatch m_watch;
};

void TestConditionStart::refusalsChangeNothing()
{
    m_watch.refusal.clear();
    m_watch.started.clear();
    const auto before = Snapshot(f->window.get());
    // A parameter that does not read: refused before the window sees it, as a wrong argument.
    const InstanceAnswer badPid =
        f->window->AnswerInstanceRequest(startWhen(u"关机"_s, u"program-exits"_s, {{u"pid"_s, u"4711"_s}}));
    QCOMPARE(badPid.status, 2);
    QCOMPARE(badPid.message, u"veltrano: StartWhen refused: pid must be an integer (D-Bus type u or x)\n"_s);
    QCOMPARE(ChangedControls(before, Snapshot(f->window.get())), QStringList());
    QVERIFY(m_watch.started.isEmpty());

    // A kind this session has no watch for, and a process the watch refuses: the start's refusal,
    // told to the caller and shown in the window's box.
    const InstanceAnswer noWatch =
        f->window->AnswerInstanceRequest(startWhen(u"alarm"_s, u"user-idle"_s, {{u"seconds"_s, 60u}}));
    QCOMPARE(noWatch.status, 2);
    QVERIFY2(noWatch.message.contains(ConditionUnavailableText()), qPrintable(noWatch.message));
    TRY_COMPARE(f->notices.notices().size(), 1);
    QCOMPARE(f->notices.take().first().text, ConditionUnavailableText());
    m_watch.refusal = u"没有这个进程！"_s;
    const InstanceAnswer gone =
        f->window->AnswerInstanceRequest(startWhen(u"alarm"_s, u"program-exits"_s, {{u"pid"_s, 4711u}}));
    QCOMPARE(gone.status, 2);
    QVERIFY2(gone.message.contains(m_watch.refusal), qPrintable(gone.message));
    QVERIFY(!f->running());
    TRY_COMPARE(f->notices.notices().size(), 1);
    QCOMPARE(f->notices.take().first().text, m_watch.refusal);
    QCOMPARE(status(), ScheduleStatus{});
}

void TestConditionStart::waitingThenMet()
{
    m_watch.refusal.clear();
    m_watch.started.clear();
    const InstanceAnswer started = f->window->AnswerInstanceRequest(
        startWhen(u"poweroff"_s, u"program-exits"_s, {{u"pid"_s, 4711u}, {u"startTime"_s, qulonglong(99)}}));
    QVERIFY2(started.status == 0, qPrintable(started.message));
    QVERIFY(f->running());
    QCOMPARE(m_watch.started.size(), 1);
    QCOMPARE(m_watch.started.first().pid, 4711);
    QCOMPARE(m_watch.started.first().startTicks, 99u);

    // Waiting: the condition and its progress, no firing moment for readers of the old keys.
    const QVariantMap waiting = f->window->AnswerInstanceRequest({InstanceCall::Status, {}}).schedule;
    QCOMPARE(waiting.value(u"schedule"_s), QVariant(u"condition"_s));
    QCOMPARE(waiting.value(u"condition"_s), QVariant(u"program-exits"_s));
    QCOMPARE(waiting.value(u"target"_s), QVariant(u"4711"_s));
    QCOMPARE(waiting.value(u"waiting"_s), QVariant(true));
    QCOMPARE(waiting.value(u"progress"_s), QVariant(u"等待 sleep 退出"_s));
    for (const QString &key : {u"firesAt"_s, u"remaining"_s, u"remainingSeconds"_s})
        QVERIFY2(!waiting.contains(key), qPrintable(key));
    QCOMPARE(ScheduleText(ScheduleFromMap(waiting)), u"关机 when process 4711 exits: waiting (等待 sleep 退出)\n"_s);

    // A second start while it waits is refused as any start during a run.
    const InstanceAnswer again =
        f->window->AnswerInstanceRequest(startWhen(u"alarm"_s, u"program-exits"_s, {{u"name"_s, u"sleep"_s}}));
    QCOMPARE(again.status, 2);
    QVERIFY2(again.message.contains(u"already running"_s), qPrintable(again.message));
    TRY_COMPARE(f->notices.notices().size(), 1);
    f->notices.take();
    QCOMPARE(m_watch.started.size(), 1);

    // Met: the warning minute's deadline, as a clock run's.
    Q_EMIT m_watch.met();
    const ScheduleStatus met = status();
    QVERIFY(!met.waiting);
    QVERIFY(met.hasDeadline);
    QCOMPARE(met.secondsLeft, 60);
    QVERIFY2(ScheduleText(met).startsWith(u"关机 when process 4711 exits: met, 00:01:00 left, at "_s),
             qPrintable(ScheduleText(met)));

    QCOMPARE(f->window->AnswerInstanceRequest({InstanceCall::Cancel, {}}).status, 0);
    QVERIFY(!m_watch.isWatching());
    QVERIFY(f->actions.performed.isEmpty());
}

QTEST_MAIN(TestConditionStart)
#include "tst_conditionstart.moc"
