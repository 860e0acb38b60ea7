// StartWhen on the real window: a script's run on a condition starts as a forwarded --start
// does, the watch gets the typed condition, Status tells the waiting run without a firing
// moment and the met one with it; each refusal (a parameter, the watch, a run already going)
// changes nothing.
#include "TryMacros.h"
#include "WindowTest.h"

#include "ConditionRules.h"
#include "FakeConditionWatch.h"
#include "RunModel.h"
#include "TfShutDown1.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

namespace {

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
    void prepareCase() override
    {
        m_watch.setProgress(u"等待 sleep 退出"_s);
        f->window->run().setConditionWatches({&m_watch, nullptr, nullptr});
    }
    ScheduleStatus status() const
    {
        return ScheduleFromMap(f->window->AnswerInstanceRequest({InstanceCall::Status, {}}).schedule);
    }

    FakeConditionWatch m_watch;
};

void TestConditionStart::refusalsChangeNothing()
{
    m_watch.refuseStarts({});
    m_watch.clearStarts();
    const auto before = Snapshot(f->window.get());
    // A parameter that does not read: refused before the window sees it, as a wrong argument.
    const InstanceAnswer badPid =
        f->window->AnswerInstanceRequest(startWhen(u"关机"_s, u"program-exits"_s, {{u"pid"_s, u"4711"_s}}));
    QCOMPARE(badPid.status, 2);
    QCOMPARE(badPid.message, u"veltrano: StartWhen refused: pid must be an integer (D-Bus type u or x)\n"_s);
    QCOMPARE(ChangedControls(before, Snapshot(f->window.get())), QStringList());
    QCOMPARE(m_watch.starts(), 0);

    // A kind this session has no watch for, and a process the watch refuses: the start's refusal,
    // told to the caller and shown in the window's box.
    const InstanceAnswer noWatch =
        f->window->AnswerInstanceRequest(startWhen(u"alarm"_s, u"user-idle"_s, {{u"seconds"_s, 60u}}));
    QCOMPARE(noWatch.status, 2);
    QVERIFY2(noWatch.message.contains(ConditionUnavailableText()), qPrintable(noWatch.message));
    TRY_COMPARE(f->notices.notices().size(), 1);
    QCOMPARE(f->notices.take().first().text, ConditionUnavailableText());
    const QString refusal = u"没有这个进程！"_s;
    m_watch.refuseStarts(refusal);
    const InstanceAnswer gone =
        f->window->AnswerInstanceRequest(startWhen(u"alarm"_s, u"program-exits"_s, {{u"pid"_s, 4711u}}));
    QCOMPARE(gone.status, 2);
    QVERIFY2(gone.message.contains(refusal), qPrintable(gone.message));
    QVERIFY(!f->running());
    TRY_COMPARE(f->notices.notices().size(), 1);
    QCOMPARE(f->notices.take().first().text, refusal);
    QCOMPARE(status(), ScheduleStatus{});
}

void TestConditionStart::waitingThenMet()
{
    m_watch.refuseStarts({});
    m_watch.clearStarts();
    const InstanceAnswer started = f->window->AnswerInstanceRequest(
        startWhen(u"poweroff"_s, u"program-exits"_s, {{u"pid"_s, 4711u}, {u"startTime"_s, qulonglong(99)}}));
    QVERIFY2(started.status == 0, qPrintable(started.message));
    QVERIFY(f->running());
    QCOMPARE(m_watch.starts(), 1);
    QCOMPARE(m_watch.condition().pid, 4711);
    QCOMPARE(m_watch.condition().startTicks, 99u);

    // Waiting: the condition and its progress, no firing moment for readers of the old keys.
    const QVariantMap waiting = f->window->AnswerInstanceRequest({InstanceCall::Status, {}}).schedule;
    QCOMPARE(waiting.value(u"schedule"_s), QVariant(u"condition"_s));
    QCOMPARE(waiting.value(u"condition"_s), QVariant(u"program-exits"_s));
    QCOMPARE(waiting.value(u"target"_s), QVariant(u"4711"_s));
    QCOMPARE(waiting.value(u"waiting"_s), QVariant(true));
    QCOMPARE(waiting.value(u"progress"_s), QVariant(m_watch.progressText()));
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
    QCOMPARE(m_watch.starts(), 1);

    // Met: the warning minute's deadline, as a clock run's.
    m_watch.meet();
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
