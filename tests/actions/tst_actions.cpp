// The action list on the real window: dispatch of a list text, the alarm and its stop
// button, the banner during a run, and what the user is told when an action cannot be done.
// The clock is fake; the system actions and the sound record what they were asked.
#include "ActionWindow.h"
#include "Notifier.h"
#include "SystemActions.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace veltrano;
using namespace veltrano::test;

namespace {

class RecordingNotifier final : public Notifier
{
public:
    // Title and body are joined with a bar so that one string comparison checks both.
    void notify(const QString &title, const QString &body) override { notices << title + u'|' + body; }

    QStringList notices;
};

// The window with recording services.
struct Window
{
    // The window gets pointers to the two recorders, so they are declared first: built before it
    // and destroyed after it.
    RecordingActions actions;
    RecordingNotifier notifier;
    ActionWindow ui{&actions, &notifier};
};

} // namespace

class TestActions final : public QObject
{
    Q_OBJECT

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
    // The text goes to ExecuteAction as it stands, performed is the exact list of system actions
    // expected from it, and alarm says whether the sound plays and its stop button appears.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<ActionKind>>("performed");
    QTest::addColumn<bool>("alarm");

    const QList<ActionKind> none;
    const QList<ActionKind> powerOff{ActionKind::PowerOff};
    QTest::newRow("关机") << QStringLiteral("关机") << powerOff << false;
    // This row and the four after it pin down the trimming: blanks, tabs, line breaks and other
    // control characters at either end are dropped. The banner puts two blanks on each side of the
    // name, so its text must work as well.
    QTest::newRow("blank before") << QStringLiteral(" 关机") << powerOff << false;
    QTest::newRow("tab after") << QStringLiteral("关机\t") << powerOff << false;
    QTest::newRow("line break after") << QStringLiteral("关机\n") << powerOff << false;
    QTest::newRow("control characters around") << QStringLiteral("\x01关机\x1f") << powerOff << false;
    QTest::newRow("banner text") << QStringLiteral("  关机  ") << powerOff << false;
    // Names are matched by exact case: the same name with ADSL in capitals, in the last row, hangs
    // up, while this one does nothing.
    QTest::newRow("small letters") << QStringLiteral("断开adsl") << none << false;
    QTest::newRow("empty") << QString() << none << false;
    QTest::newRow("blank inside") << QStringLiteral("关 机") << none << false;
    // U+3000 counts as a space for QString::trimmed(), so a trim built on that would turn this
    // text into a known name and fail the row.
    QTest::newRow("ideographic space is not trimmed") << QStringLiteral("\u3000关机") << none << false;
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
    // A new window for each row, so the recorded lists start empty.
    Window w;

    w.ui.window->ExecuteAction(text);

    QCOMPARE(w.actions.performed, performed);
    QCOMPARE(w.ui.alarm.playing, alarm);
    // The window is not shown in this test, so isVisible() would be false for the button in every
    // row. isHidden() tells whether the button itself is hidden, whatever its window does.
    QCOMPARE(!w.ui.control<QToolButton>("sbStopOverSound1")->isHidden(), alarm);
}

void TestActions::alarmRingsUntilStopped()
{
    Window w;
    QVERIFY(w.ui.show());
    auto *stop = w.ui.control<QToolButton>("sbStopOverSound1");
    QVERIFY(!stop->isVisible());

    w.ui.window->StartAlarm();

    QVERIFY(stop->isVisible());
    QCOMPARE(w.ui.alarm.plays, 1);
    QVERIFY(w.ui.alarm.looping);
    QVERIFY(w.ui.alarm.playing);

    // A real click in the middle of the button, so the test covers its connection to the sound and
    // not just the stopping code.
    QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());

    QVERIFY(!stop->isVisible());
    QVERIFY(!w.ui.alarm.playing);
    QVERIFY(w.actions.performed.isEmpty());
}

void TestActions::pickingDuringRunChangesWhatFires()
{
    Window w;
    ModalCloser modals;
    QVERIFY(w.ui.show());
    w.ui.chooseOneMinute();
    w.ui.pick(PowerOffEntry);
    auto *banner = w.ui.control<QLabel>("lblShutDown1");

    w.ui.pressStartOrStop();
    QVERIFY(IsRunning());
    QCOMPARE(banner->text(), QStringLiteral("  关机  "));
    QVERIFY(banner->isVisible());

    // Twenty of the sixty seconds pass before the choice changes, so the list is used in the
    // middle of a run. The picker then presses Down six times, from entry 2 to entry 8, and none
    // of the entries passed on the way may be performed.
    w.ui.clock.advanceMs(20'000);
    w.ui.timer.fireDue();
    w.ui.pick(LockEntry);

    // The banner follows the new choice at once, without waiting for the next tick.
    QCOMPARE(banner->text(), QStringLiteral("  锁定  "));
    QVERIFY(IsRunning());
    QVERIFY(w.actions.performed.isEmpty());

    // Jumps the fake clock from one timer moment to the next until nothing is armed. The limit of
    // 100 keeps a timer that goes on arming itself from hanging the test.
    w.ui.runTicks(100);

    QVERIFY(!IsRunning());
    // One Lock and nothing else: the action is taken from the choice at the end of the run, not
    // from the one that was set at its start.
    QCOMPARE(w.actions.performed, QList<ActionKind>{ActionKind::Lock});
    QVERIFY(!banner->isVisible());
    QCOMPARE(modals.texts, QStringList());
}

void TestActions::availabilityAskedAtStart_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QList<ActionKind>>("checked");

    QTest::newRow("关机") << PowerOffEntry << QList<ActionKind>{ActionKind::PowerOff};
    QTest::newRow("锁定") << LockEntry << QList<ActionKind>{ActionKind::Lock};
    // The alarm is played by the program itself, so no availability question is expected.
    QTest::newRow("闹铃 needs nothing of the system") << AlarmEntry << QList<ActionKind>{};
}

void TestActions::availabilityAskedAtStart()
{
    QFETCH(int, entry);
    QFETCH(QList<ActionKind>, checked);
    Window w;
    ModalCloser modals;
    QVERIFY(w.ui.show());
    // No time is set here, so the run starts from the values that the spinners open with.
    w.ui.pick(entry);

    w.ui.pressStartOrStop();

    QVERIFY(IsRunning());
    // Starting asks about the chosen action alone, although the picker may have passed over other
    // entries to reach it.
    QCOMPARE(w.actions.checked, checked);
    QVERIFY(w.actions.performed.isEmpty());
    QCOMPARE(modals.texts, QStringList());
}

void TestActions::failureAndUnavailabilityAreNotified()
{
    Window w;

    // The recorder raises both reports directly, with no run and no window on screen. The wording
    // differs: the first says that the plan has started but may not be carried out, the second
    // that the action was not done.
    w.actions.reportUnavailable(ActionKind::PowerOff, QStringLiteral("没有执行此操作的权限"));
    w.actions.reportFailure(ActionKind::HangUp, QStringLiteral("没有已连接的拨号连接"));

    // Compared straight away with no event loop in between, so the window has to pass reports on
    // synchronously and in order.
    QCOMPARE(w.notifier.notices,
             (QStringList{QStringLiteral("Veltrano|计划已开始，但“关机”现在可能无法执行：没有执行此操作的权限"),
                          QStringLiteral("Veltrano|“断开ADSL”未能执行：没有已连接的拨号连接")}));
    // Nothing else changes.
    QVERIFY(!IsRunning());
    QVERIFY(w.actions.performed.isEmpty());
}

QTEST_MAIN(TestActions)
#include "tst_actions.moc"
