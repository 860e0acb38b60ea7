// The action list on the real window: dispatch of a list text, the alarm and its stop
// button, the banner during a run, and what the user is told when an action cannot be done.
// The clock is fake; the system actions and the sound record what they were asked.
#include "ActionSteps.h"
#include "SystemActions.h"
#include "TfShutDown1.h"
#include "WindowTest.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace veltrano;
using namespace veltrano::test;

class TestActions final : public WindowTest
{
    Q_OBJECT

public:
    // A case shows the window when it needs it on screen.
    TestActions()
        : WindowTest({.show = false})
    {
    }

private Q_SLOTS:
    void executeAction_data();
    void executeAction();
    void alarmRingsUntilStopped();
    void pickingDuringRunChangesWhatFires();
    void availabilityAskedAtStart_data();
    void availabilityAskedAtStart();
    void failureAndUnavailabilityAreNotified();
};

void TestActions::executeAction_data()
{
    // Three columns: the text handed in, the system actions it must lead to, in order, and whether
    // the alarm must sound. An unknown text leads to neither.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<ActionKind>>("performed");
    QTest::addColumn<bool>("alarm");

    const QList<ActionKind> none;
    const QList<ActionKind> powerOff{ActionKind::PowerOff};
    QTest::newRow("关机") << QStringLiteral("关机") << powerOff << false;
    // This row and the four after it fix what is cut from both ends: blanks, tabs, line breaks and
    // other control characters.
    QTest::newRow("blank before") << QStringLiteral(" 关机") << powerOff << false;
    QTest::newRow("tab after") << QStringLiteral("关机\t") << powerOff << false;
    QTest::newRow("line break after") << QStringLiteral("关机\n") << powerOff << false;
    QTest::newRow("control characters around") << QStringLiteral("\x01关机\x1f") << powerOff << false;
    // The banner shows the action between two blanks on each side, so its own text must dispatch
    // like the plain one.
    QTest::newRow("banner text") << QStringLiteral("  关机  ") << powerOff << false;
    // Matching respects case: the entry is written 断开ADSL, so small letters find nothing.
    QTest::newRow("small letters") << QStringLiteral("断开adsl") << none << false;
    QTest::newRow("empty") << QString() << none << false;
    QTest::newRow("blank inside") << QStringLiteral("关 机") << none << false;
    // Together with the control character row this rules out QString::trimmed(), which would
    // remove U+3000 but keep \x01 and \x1f.
    QTest::newRow("ideographic space is not trimmed") << QStringLiteral("\u3000关机") << none << false;
    // The alarm is no system action: the list of performed actions stays empty while the sound
    // plays.
    QTest::newRow("闹铃 stays in the program") << QStringLiteral("闹铃") << none << true;
    QTest::newRow("闹铃 banner") << QStringLiteral("  闹铃  ") << none << true;
    QTest::newRow("重启") << QStringLiteral("重启") << QList<ActionKind>{ActionKind::Restart} << false;
    QTest::newRow("注销") << QStringLiteral("注销") << QList<ActionKind>{ActionKind::LogOff} << false;
    QTest::newRow("睡眠") << QStringLiteral("睡眠") << QList<ActionKind>{ActionKind::Sleep} << false;
    QTest::newRow("待机") << QStringLiteral("待机") << QList<ActionKind>{ActionKind::Standby} << false;
    QTest::newRow("休眠") << QStringLiteral("休眠") << QList<ActionKind>{ActionKind::Hibernate} << false;
    QTest::newRow("关显示器") << QStringLiteral("关显示器") << QList<ActionKind>{ActionKind::MonitorOff} << false;
    QTest::newRow("锁定") << QStringLiteral("锁定") << QList<ActionKind>{ActionKind::Lock} << false;
    QTest::newRow("断开ADSL") << QStringLiteral("断开ADSL") << QList<ActionKind>{ActionKind::HangUp} << false;
}

void TestActions::executeAction()
{
    QFETCH(QString, text);
    QFETCH(QList<ActionKind>, performed);
    QFETCH(bool, alarm);

    f->window->ExecuteAction(text);

    QCOMPARE(f->actions.performed, performed);
    QCOMPARE(f->alarmSound.playing, alarm);
    // The window is not shown in this case, so isVisible() would be false for the button either
    // way. isHidden() tells whether the button itself was hidden.
    QCOMPARE(!f->control<QToolButton>("sbStopOverSound1")->isHidden(), alarm);
}

void TestActions::alarmRingsUntilStopped()
{
    // The button is tested with isVisible() below, which needs its window on screen.
    QVERIFY(f->showWindow());
    auto *stop = f->control<QToolButton>("sbStopOverSound1");
    QVERIFY(!stop->isVisible());

    f->startAlarm();

    QVERIFY(stop->isVisible());
    QCOMPARE(f->alarmSound.plays, 1);
    // One play that loops: the sound lasts until it is stopped without being started again.
    QVERIFY(f->alarmSound.looping);
    QVERIFY(f->alarmSound.playing);

    QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());

    QVERIFY(!stop->isVisible());
    QVERIFY(!f->alarmSound.playing);
    // Neither ringing nor stopping the alarm may reach the system actions.
    QVERIFY(f->actions.performed.isEmpty());
}

void TestActions::pickingDuringRunChangesWhatFires()
{
    QVERIFY(f->showWindow());
    ChooseOneMinute(*f);
    Pick(*f, PowerOffEntry);
    auto *banner = f->control<QLabel>("lblShutDown1");

    PressStartOrStop(*f);
    QVERIFY(f->running());
    QCOMPARE(banner->text(), QStringLiteral("  关机  "));
    QVERIFY(banner->isVisible());

    // Twenty of the sixty seconds pass, so the new choice is made in the middle of the run.
    f->clock.advanceMs(20'000);
    f->timer.fireDue();
    // From entry 2 to entry 8 the keyboard passes over the entries between, each of them current
    // for a moment. Only the last one may count.
    Pick(*f, LockEntry);

    QCOMPARE(banner->text(), QStringLiteral("  锁定  "));
    QVERIFY(f->running());
    QVERIFY(f->actions.performed.isEmpty());

    // Each tick jumps to the moment the timer is armed for, so no real time is spent. The limit of
    // 100 ends the loop even if the timer is armed again each time; the next check tells whether
    // the run is over.
    RunTicks(*f, 100);

    QVERIFY(!f->running());
    // The list holds Lock alone, so the action chosen at the start was dropped and not performed
    // as well.
    QCOMPARE(f->actions.performed, QList<ActionKind>{ActionKind::Lock});
    QVERIFY(!banner->isVisible());
}

void TestActions::availabilityAskedAtStart_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QList<ActionKind>>("checked");

    QTest::newRow("关机") << PowerOffEntry << QList<ActionKind>{ActionKind::PowerOff};
    QTest::newRow("锁定") << LockEntry << QList<ActionKind>{ActionKind::Lock};
    // An empty list is the expectation here: the run starts, but no availability question is
    // asked.
    QTest::newRow("闹铃 needs nothing of the system") << AlarmEntry << QList<ActionKind>{};
}

void TestActions::availabilityAskedAtStart()
{
    QFETCH(int, entry);
    QFETCH(QList<ActionKind>, checked);
    QVERIFY(f->showWindow());
    Pick(*f, entry);

    PressStartOrStop(*f);

    QVERIFY(f->running());
    // Compared right after the start, before the clock moves, so the question belongs to the start
    // and not to the end of the countdown.
    QCOMPARE(f->actions.checked, checked);
    QVERIFY(f->actions.performed.isEmpty());
}

void TestActions::failureAndUnavailabilityAreNotified()
{
    // The fake reports directly, with no countdown and no action behind it. This tests the wording
    // and the path to the notifier alone.
    f->actions.reportUnavailable(ActionKind::PowerOff, QStringLiteral("没有执行此操作的权限"));
    f->actions.reportFailure(ActionKind::HangUp, QStringLiteral("没有已连接的拨号连接"));

    // Each notice reads as title, bar, body, in the order of the reports. The action is named by
    // its text in the list and the given reason ends the sentence unchanged.
    QCOMPARE(f->notifier.notices,
             (QStringList{QStringLiteral("Veltrano|计划已开始，但“关机”现在可能无法执行：没有执行此操作的权限"),
                          QStringLiteral("Veltrano|“断开ADSL”未能执行：没有已连接的拨号连接")}));
    // Nothing else changes.
    QVERIFY(!f->running());
    QVERIFY(f->actions.performed.isEmpty());
}

QTEST_MAIN(TestActions)
#include "tst_actions.moc"
