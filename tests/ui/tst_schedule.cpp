// Schedule input on the real window: the two modes, the spinners and pickers with their
// refusals, the target texts, the reminder lead bounds and the start refusal; the requests of
// later launches, which never open a message box.
#include "TryMacros.h"
#include "WindowTest.h"

#include "ScheduleRules.h"
#include "SkinButton.h"
#include "TfShutDown1.h"
#include "TrayIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <utility>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

namespace {

const QString TargetTooSoon = u"目标时间必需比当前时间多6分钟！"_s;
const QString DurationTooShort = u"时间不能小于1分钟"_s;
const QString StartRefused =
    u"请输入正确的时间\r\n\r\n1：倒计时时间最小为1分钟；\r\n2：指定时间必须比当前时间多6分钟。"_s;

// 1 May 2024, 12:00:30.
QDateTime halfPastNoonMinute()
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 30));
}

} // namespace

class TestSchedule : public WindowTest
{
    Q_OBJECT

public:
    TestSchedule()
        : WindowTest({.now = halfPastNoonMinute()})
    {
    }

private Q_SLOTS:
    void zeroCountdownRefused_data();
    void zeroCountdownRefused();
    void spinnerEdits_data();
    void spinnerEdits();

    void atTimeChoice();
    void pickedTime_data();
    void pickedTime();
    void pickedDate();
    void startRefused();

    void reminderCheckBox();
    void forwardedCountdowns_data();
    void forwardedCountdowns();
    void forwardedDuringRun();

private:
    QSpinBox *spinner(const char *name) const { return f->control<QSpinBox>(name); }
    QString label(const char *name) const { return f->control<QLabel>(name)->text(); }
    QList<int> leadBounds() const
    {
        const QSpinBox *lead = spinner("seLMinute1");
        return {lead->minimum(), lead->maximum(), lead->value()};
    }
    void chooseAtTime() { WindowFixture::click(f->control<QRadioButton>("rbtn2")); }
};

void TestSchedule::zeroCountdownRefused_data()
{
    QTest::addColumn<bool>("minutesLast");
    QTest::newRow("hours to 0") << false;
    QTest::newRow("minutes to 0 with 0 hours") << true;
}

void TestSchedule::zeroCountdownRefused()
{
    QFETCH(bool, minutesLast);
    QSpinBox *hours = spinner("seHour1");
    QSpinBox *minutes = spinner("seMinute1");
    if (minutesLast) {
        minutes->setValue(5);
        hours->setValue(0);
        QVERIFY(f->notices.take().isEmpty());
        QTest::keyClick(minutes, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(minutes, u"0"_s);
    } else {
        // One step down from the hour at start-up, as the user's arrow key makes it.
        QTest::keyClick(hours, Qt::Key_Down);
    }

    const QList<Notice> notices = f->notices.take();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().text, DurationTooShort);
    QCOMPARE(notices.first().title, u"提示"_s);
    QCOMPARE(notices.first().icon, QMessageBox::Information);
    QCOMPARE(hours->value(), 0);
    QCOMPARE(minutes->value(), 1);
    QCOMPARE(label("lblHour1"), u"00"_s);
    QCOMPARE(label("lblMinute1"), u"01"_s);
    QCOMPARE(leadBounds(), (QList<int>{0, 1, 1}));
}

void TestSchedule::spinnerEdits_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("leadMaximum");
    QTest::addColumn<int>("leadValue");

    QTest::newRow("0h3m") << 0 << 3 << u"00:03:00"_s << 3 << 3;
    QTest::newRow("0h5m") << 0 << 5 << u"00:05:00"_s << 5 << 5;
    QTest::newRow("0h12m") << 0 << 12 << u"00:12:00"_s << 12 << 5;
    QTest::newRow("0h20m") << 0 << 20 << u"00:20:00"_s << 20 << 5;
    QTest::newRow("1h0m") << 1 << 0 << u"01:00:00"_s << 20 << 5;
    QTest::newRow("2h5m") << 2 << 5 << u"02:05:00"_s << 20 << 5;
    QTest::newRow("99h60m") << 99 << 60 << u"99:60:00"_s << 20 << 5;
}

void TestSchedule::spinnerEdits()
{
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(QString, digits);
    QFETCH(int, leadMaximum);
    QFETCH(int, leadValue);

    // Move away first so that each spinner really changes, then type the values.
    spinner("seHour1")->setValue(7);
    // A lead the user chose is overwritten by every accepted edit.
    spinner("seLMinute1")->setValue(17);
    for (auto [name, value] : {std::pair{"seMinute1", minutes}, std::pair{"seHour1", hours}}) {
        QSpinBox *box = spinner(name);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::number(value));
        QCOMPARE(box->value(), value);
    }

    QCOMPARE(label("lblHour1") + u':' + label("lblMinute1") + u':' + label("lblSecond1"), digits);
    QCOMPARE(leadBounds(), (QList<int>{0, leadMaximum, leadValue}));
}

void TestSchedule::atTimeChoice()
{
    spinner("seMinute1")->setValue(12);
    spinner("seHour1")->setValue(0);
    const QList<int> bounds = leadBounds();
    QCOMPARE(bounds, (QList<int>{0, 12, 5}));

    chooseAtTime();
    // The pickers take the current moment; the target is the current minute.
    QCOMPARE(f->control<QDateEdit>("dtpDate1")->text(), u"2024-05-01"_s);
    QCOMPARE(f->control<QTimeEdit>("dtpTime1")->text(), u"12:00"_s);
    QCOMPARE(label("lblDedatetime1"), u"2024-05-01 12:00:00"_s);
    QCOMPARE(f->targetMinuteText(), u"2024-05-01 12:00"_s);
    QCOMPARE(leadBounds(), bounds); // a mode switch leaves the lead alone

    // The view of the mode: pickers and target label instead of spinners and digits.
    for (const char *name : {"dtpDate1", "dtpTime1"})
        QVERIFY2(f->control<QWidget>(name)->isEnabled(), name);
    for (const char *name : {"seHour1", "seMinute1"})
        QVERIFY2(!f->control<QWidget>(name)->isEnabled(), name);
    QVERIFY(f->control<QWidget>("lblDedatetime1")->isVisible());
    for (const char *name : {"lblHour1", "lblColon1", "lblMinute1", "lblColon2", "lblSecond1"})
        QVERIFY2(!f->control<QWidget>(name)->isVisible(), name);

    // Back to countdown: its inputs and digits as they were.
    WindowFixture::click(f->control<QRadioButton>("rbtn1"));
    QVERIFY(spinner("seHour1")->isEnabled());
    QVERIFY(!f->control<QWidget>("dtpTime1")->isEnabled());
    QVERIFY(!f->control<QWidget>("lblDedatetime1")->isVisible());
    QCOMPARE(label("lblHour1") + u':' + label("lblMinute1") + u':' + label("lblSecond1"), u"00:12:00"_s);
    QCOMPARE(f->targetMinuteText(), u"2024-05-01 12:00"_s);
}

void TestSchedule::pickedTime_data()
{
    QTest::addColumn<QTime>("picked");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QList<int>>("bounds");

    // At 12:00:30 the earliest accepted minute is the sixth after the current one.
    QTest::newRow("12:05 refused") << QTime(12, 5) << false << u"2024-05-01 12:00"_s << QList<int>{1, 20, 5};
    QTest::newRow("12:06 accepted") << QTime(12, 6) << true << u"2024-05-01 12:06"_s << QList<int>{0, 5, 5};
    QTest::newRow("12:30 accepted") << QTime(12, 30) << true << u"2024-05-01 12:30"_s << QList<int>{0, 20, 5};
    QTest::newRow("11:00 refused") << QTime(11, 0) << false << u"2024-05-01 12:00"_s << QList<int>{1, 20, 5};
}

void TestSchedule::pickedTime()
{
    QFETCH(QTime, picked);
    QFETCH(bool, accepted);
    QFETCH(QString, target);
    QFETCH(QList<int>, bounds);

    chooseAtTime();
    auto *time = f->control<QTimeEdit>("dtpTime1");
    time->setTime(picked);

    const QList<Notice> notices = f->notices.take();
    QCOMPARE(notices.size(), accepted ? 0 : 1);
    if (!accepted) {
        QCOMPARE(notices.first().text, TargetTooSoon);
        QCOMPARE(notices.first().title, u"提示"_s);
        QCOMPARE(notices.first().icon, QMessageBox::Information);
        // Back to the current time of day.
        QCOMPARE(time->time(), halfPastNoonMinute().time());
    }
    QCOMPARE(time->text(), target.right(5));
    QCOMPARE(f->targetMinuteText(), target);
    QCOMPARE(label("lblDedatetime1"), target + u":00"_s);
    QCOMPARE(leadBounds(), bounds);
}

void TestSchedule::pickedDate()
{
    chooseAtTime();
    auto *date = f->control<QDateEdit>("dtpDate1");
    auto *time = f->control<QTimeEdit>("dtpTime1");

    // Yesterday: back to today, with the message.
    date->setDate(QDate(2024, 4, 30));
    QList<Notice> notices = f->notices.take();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().text, TargetTooSoon);
    QCOMPARE(date->date(), QDate(2024, 5, 1));
    QCOMPARE(f->targetMinuteText(), u"2024-05-01 12:00"_s);

    // Tomorrow: any time at all.
    date->setDate(QDate(2024, 5, 2));
    time->setTime(QTime(0, 0));
    QVERIFY(f->notices.take().isEmpty());
    QCOMPARE(f->targetMinuteText(), u"2024-05-02 00:00"_s);
    QCOMPARE(label("lblDedatetime1"), u"2024-05-02 00:00:00"_s);
    QCOMPARE(leadBounds(), (QList<int>{0, 20, 5}));

    // Back to today: the date alone is checked, so a past minute stands as the target...
    date->setDate(QDate(2024, 5, 1));
    QVERIFY(f->notices.take().isEmpty());
    QCOMPARE(f->targetMinuteText(), u"2024-05-01 00:00"_s);
    QCOMPARE(label("lblDedatetime1"), u"2024-05-01 00:00:00"_s);

    // ...which the start button refuses.
    WindowFixture::click(f->control<SkinButton>("rbtnStartOrStop1"));
    notices = f->notices.take();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().text, StartRefused);
    QVERIFY(!f->running());
}

void TestSchedule::startRefused()
{
    // The target is the current minute right after choosing the mode.
    chooseAtTime();
    const auto before = Snapshot(f->window.get());
    auto *start = f->control<SkinButton>("rbtnStartOrStop1");
    const QImage idle = start->upPicture().toImage();

    WindowFixture::click(start);
    const QList<Notice> notices = f->notices.take();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().text, StartRefused);
    QCOMPARE(notices.first().title, u"提示"_s);
    QCOMPARE(notices.first().icon, QMessageBox::Information);

    // Nothing else changes.
    QVERIFY(!f->running());
    QVERIFY(!f->timer.isArmed());
    QVERIFY(!f->window->trayIcon()->animate());
    QCOMPARE(start->upPicture().toImage(), idle);
    QCOMPARE(ChangedControls(before, Snapshot(f->window.get())), QStringList());

    // 12:06 at 12:00:30 is far enough ahead.
    f->control<QTimeEdit>("dtpTime1")->setTime(QTime(12, 6));
    WindowFixture::click(start);
    QVERIFY(f->notices.take().isEmpty());
    QVERIFY(f->running());
}

void TestSchedule::reminderCheckBox()
{
    WindowFixture::click(f->control<SkinButton>("rbtnConfig1"));
    auto *reminder = f->control<QCheckBox>("cbxLMinute1");
    // Sorted, as ChangedControls reports them.
    const QStringList governed{u"cbxLMinuteSound1"_s, u"cbxScreen1"_s, u"seLMinute1"_s};

    for (const bool on : {true, false}) {
        const auto before = Snapshot(f->window.get());
        WindowFixture::click(reminder);
        QCOMPARE(reminder->isChecked(), on);
        const auto after = Snapshot(f->window.get());
        QCOMPARE(ChangedControls(before, after), governed);
        for (const QString &name : governed)
            QCOMPARE(after.value(name).enabled, on);
    }
}

void TestSchedule::forwardedCountdowns_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QList<int>>("spinners");
    // Whatever the spinners held before, no step reads 0 h 0 min (which is refused with a box).
    QTest::newRow("whole hours after minutes") << u"30m"_s << u"1h"_s << QList<int>{1, 0};
    QTest::newRow("minutes after whole hours") << u"2h"_s << u"45m"_s << QList<int>{0, 45};
    QTest::newRow("90m") << u"5m"_s << u"90m"_s << QList<int>{1, 30};
    QTest::newRow("the longest") << u"1m"_s << u"6000m"_s << QList<int>{99, 60};
}

void TestSchedule::forwardedCountdowns()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QList<int>, spinners);
    for (const QString &duration : {first, second}) {
        const InstanceAnswer answer = f->window->AnswerInstanceRequest({InstanceCall::Apply, {u"--in"_s, duration}});
        QCOMPARE(answer.status, 0);
    }
    QCOMPARE((QList<int>{spinner("seHour1")->value(), spinner("seMinute1")->value()}), spinners);
    QVERIFY(!f->running());
}

void TestSchedule::forwardedDuringRun()
{
    const auto apply = [this](const QStringList &arguments) {
        return f->window->AnswerInstanceRequest({InstanceCall::Apply, arguments});
    };
    QCOMPARE(f->window->AnswerInstanceRequest({InstanceCall::Cancel, {}}).status, 1);
    QCOMPARE(ScheduleFromMap(f->window->AnswerInstanceRequest({InstanceCall::Status, {}}).schedule), ScheduleStatus{});

    // An at-time too near: refused back to the caller, as --start at start-up is.
    const InstanceAnswer near = apply({u"--at"_s, u"12:03"_s, u"--start"_s});
    QCOMPARE(near.status, 2);
    QVERIFY2(near.message.contains(u"请输入正确的时间"_s), qPrintable(near.message));
    QVERIFY(!f->running());
    // ... and shown where the user looks: the window with the box its own button would show.
    f->window->hide();
    TRY_COMPARE(f->notices.notices().size(), 1);
    QCOMPARE(f->notices.take().first().text, StartRefusalText());
    QVERIFY(f->window->isVisible());

    QCOMPARE(apply({u"--action"_s, u"关机"_s, u"--in"_s, u"1m"_s, u"--start"_s}).status, 0);
    QVERIFY(f->running());
    const ScheduleStatus status =
        ScheduleFromMap(f->window->AnswerInstanceRequest({InstanceCall::Status, {}}).schedule);
    QCOMPARE(status, (ScheduleStatus{true, u"关机"_s, true, 60, halfPastNoonMinute().addSecs(60), false, {}}));

    // The inputs and the start are locked during the run; nothing of the request is applied.
    const auto before = Snapshot(f->window.get());
    for (const QStringList &arguments : {QStringList{u"--in"_s, u"5m"_s}, QStringList{u"--at"_s, u"18:00"_s},
                                         QStringList{u"--start"_s}, QStringList{u"--action=lock"_s, u"--start"_s}}) {
        const InstanceAnswer refused = apply(arguments);
        QCOMPARE(refused.status, 2);
        QVERIFY2(refused.message.contains(u"already running"_s), qPrintable(refused.message));
    }
    QCOMPARE(ChangedControls(before, Snapshot(f->window.get())), QStringList());
    TRY_COMPARE(f->notices.notices().size(), 4);
    for (const Notice &notice : f->notices.take())
        QCOMPARE(notice.text, u"计划正在运行，请先停止当前计划。"_s);
    // The action's list stays open during a run, as in the window.
    QCOMPARE(apply({u"--action"_s, u"lock"_s}).status, 0);
    QCOMPARE(f->control<QComboBox>("cbxShutdownItem1")->currentText(), u"锁定"_s);
    // Wrong arguments come back as the later launch would print them.
    const InstanceAnswer wrong = apply({u"--in"_s, u"5x"_s});
    QCOMPARE(wrong.status, 2);
    QVERIFY(wrong.message.startsWith(u"veltrano: --in '5x'"_s));

    // A postponement shows in the digits at once; the locked spinners keep what was asked.
    const InstanceAnswer postponed = f->window->AnswerInstanceRequest({InstanceCall::Postpone, {}, {}, 10});
    QCOMPARE(postponed.status, 0);
    QCOMPARE(label("lblHour1") + u':' + label("lblMinute1") + u':' + label("lblSecond1"), u"00:11:00"_s);
    QCOMPARE((QList<int>{spinner("seHour1")->value(), spinner("seMinute1")->value()}), (QList<int>{0, 1}));
    QCOMPARE(f->window->AnswerInstanceRequest({InstanceCall::Snooze, {}, {}, 10}).status, 1);

    QCOMPARE(f->window->AnswerInstanceRequest({InstanceCall::Cancel, {}}).status, 0);
    QVERIFY(!f->running());
    QVERIFY(f->actions.performed.isEmpty());
    QCOMPARE(f->window->AnswerInstanceRequest({InstanceCall::Postpone, {}, {}, 10}).status, 1);
}

QTEST_MAIN(TestSchedule)
#include "tst_schedule.moc"
