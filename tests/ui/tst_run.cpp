// Runs on the real window with a fake clock: start and stop, the countdown against its
// deadline, the at-time target, the overlay, the tray and the reminder cues.
#include "WindowTest.h"

#include "Artwork.h"
#include "SkinButton.h"
#include "TfMessage1.h"
#include "TfShutDown1.h"
#include "TrayIcon.h"
#include "TryMacros.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QWindow>

#include <optional>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

namespace {

constexpr int PowerOffEntry = 2; // "关机" in the action list

QDateTime halfPastNoonMinute()
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 30));
}

bool samePicture(const QPixmap &a, const QPixmap &b)
{
    return !a.isNull()
        && a.toImage().convertToFormat(QImage::Format_ARGB32) == b.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestRun : public WindowTest
{
    Q_OBJECT

public:
    TestRun()
        : WindowTest({.now = halfPastNoonMinute()})
    {
    }

private Q_SLOTS:
    void startAndUserStop_data();
    void startAndUserStop();
    void banner_data();
    void banner();

    void countdownFires_data();
    void countdownFires();
    void sleepHeldOffWhileRunWaits_data();
    void sleepHeldOffWhileRunWaits();
    void overlayShownAlways();
    void reminderCues();
    void leadNotANumber();
    void lateWake();
    void sleepPastDeadline();
    void wallClockJump();

    void atTimeRun();
    void atTimePassedUnseen_data();
    void atTimePassedUnseen();

private:
    QString digits() const
    {
        return f->control<QLabel>("lblHour1")->text() + u':' + f->control<QLabel>("lblMinute1")->text() + u':'
            + f->control<QLabel>("lblSecond1")->text();
    }
    void setCountdown(int hours, int minutes)
    {
        // Minutes first, so that no step passes through a zero duration.
        f->control<QSpinBox>("seMinute1")->setValue(minutes);
        f->control<QSpinBox>("seHour1")->setValue(hours);
    }
    void check(const char *name, bool on) { f->control<QCheckBox>(name)->setChecked(on); }
    void pressStart() { WindowFixture::click(f->control<SkinButton>("rbtnStartOrStop1")); }
    // Chooses the at-time mode at 12:00:30 with the target 12:06 of the same day.
    void targetSixPastNoon()
    {
        WindowFixture::click(f->control<QRadioButton>("rbtn2"));
        f->control<QTimeEdit>("dtpTime1")->setTime(QTime(12, 6));
        QCOMPARE(f->targetMinuteText(), u"2024-05-01 12:06"_s);
    }
};

void TestRun::startAndUserStop_data()
{
    QTest::addColumn<bool>("atTime");
    QTest::addColumn<QStringList>("locked");
    QTest::newRow("countdown") << false
                               << QStringList{u"rbtn1"_s, u"rbtn2"_s, u"rbtn3"_s, u"seHour1"_s, u"seMinute1"_s};
    QTest::newRow("at-time") << true << QStringList{u"dtpDate1"_s, u"dtpTime1"_s, u"rbtn1"_s, u"rbtn2"_s, u"rbtn3"_s};
}

void TestRun::startAndUserStop()
{
    QFETCH(bool, atTime);
    QFETCH(QStringList, locked);
    if (atTime)
        targetSixPastNoon();
    // The inputs as start-up or the edit left them are accepted as they are.
    const auto idle = Snapshot(f->window.get());
    auto *start = f->control<SkinButton>("rbtnStartOrStop1");
    TrayIcon *tray = f->window->trayIcon();
    const qreal dpr = f->window->devicePixelRatioF();

    pressStart();
    QVERIFY(f->running());
    QVERIFY(f->timer.isArmed());
    // Exactly the schedule inputs are locked; the list and the settings page stay usable.
    const auto running = Snapshot(f->window.get());
    QStringList changed = ChangedControls(idle, running);
    QVERIFY(changed.removeOne(u"lblShutDown1"_s)); // the banner
    QCOMPARE(changed, locked);
    for (const QString &name : locked)
        QVERIFY2(!running.value(name).enabled, qPrintable(name));
    QVERIFY(samePicture(start->upPicture(), artwork::startStopImage(2, dpr)));
    QVERIFY(samePicture(start->hotPicture(), artwork::startStopImage(3, dpr)));
    QVERIFY(tray->animate());
    const int frame = tray->iconIndex();
    TRY_VERIFY_WITH_TIMEOUT(tray->iconIndex() != frame, 3000);

    QCOMPARE(f->stepSeconds(5), 5);

    // The user's press stops the run and performs nothing; the displays show the inputs again.
    pressStart();
    QVERIFY(!f->running());
    QVERIFY(!f->timer.isArmed());
    QVERIFY(!tray->animate());
    QVERIFY(!f->overlay->isVisible());
    QVERIFY(samePicture(start->upPicture(), artwork::startStopImage(0, dpr)));
    QVERIFY(samePicture(start->hotPicture(), artwork::startStopImage(1, dpr)));
    QVERIFY(f->actions.performed.isEmpty());
    QCOMPARE(f->alarmSound.plays, 0);
    QCOMPARE(ChangedControls(idle, Snapshot(f->window.get())), QStringList());

    // A second start right after is accepted without any edit.
    f->stepSeconds(1);
    if (atTime)
        QCOMPARE(f->clock.now().time(), QTime(12, 0, 36)); // 12:06 is still more than 5 minutes ahead
    pressStart();
    QVERIFY(f->notices.notices().isEmpty());
    QVERIFY(f->running());
}

void TestRun::banner_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("banner");
    QTest::newRow("闹铃") << 0 << u"  闹铃  "_s;
    QTest::newRow("关机") << PowerOffEntry << u"  关机  "_s;
    QTest::newRow("关显示器") << 7 << u"关显示器"_s;
}

void TestRun::banner()
{
    QFETCH(int, entry);
    QFETCH(QString, banner);
    f->control<QComboBox>("cbxShutdownItem1")->setCurrentIndex(entry);
    auto *label = f->control<QLabel>("lblShutDown1");
    QVERIFY(label->isHidden());

    pressStart();
    QCOMPARE(label->text(), banner);
    QVERIFY(label->isVisible());

    pressStart();
    QVERIFY(label->text().isEmpty());
    QVERIFY(label->isHidden());
}

void TestRun::countdownFires_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("alarm");
    QTest::newRow("关机") << PowerOffEntry << false;
    QTest::newRow("闹铃") << 0 << true;
}

void TestRun::countdownFires()
{
    QFETCH(int, entry);
    QFETCH(bool, alarm);
    f->control<QComboBox>("cbxShutdownItem1")->setCurrentIndex(entry);
    setCountdown(0, 1);
    QCOMPARE(digits(), u"00:01:00"_s);

    pressStart();
    QVERIFY(f->running());
    QCOMPARE(f->stepSeconds(1), 1);
    QCOMPARE(digits(), u"00:00:59"_s);
    QCOMPARE(f->window->trayIcon()->hint(), u"Veltrano-双击显示主窗体\r\n剩余 00:00:59"_s);
    QVERIFY(!f->overlay->isVisible()); // neither show-always nor a reminder

    // Not a millisecond early...
    QCOMPARE(f->advance(58'999), 58);
    QCOMPARE(digits(), u"00:00:01"_s);
    QVERIFY(f->running());
    QVERIFY(f->actions.performed.isEmpty());
    QCOMPARE(f->alarmSound.plays, 0);

    // ...and at the deadline itself, once, with the list's text. A system action goes out
    // before the window spends any time on setting its inputs back; the alarm, which may wait
    // for the sound device, starts once the window shows that the run has ended.
    std::optional<bool> setBackAtAction;
    const auto look = [this, &setBackAtAction] {
        setBackAtAction = f->control<QWidget>("seMinute1")->isEnabled() && digits() == u"00:01:00"_s;
    };
    f->actions.onPerform = [&look](ActionKind) {
        look();
    };
    f->alarmSound.onPlay = look;
    QCOMPARE(f->advance(1), 1);
    f->actions.onPerform = nullptr;
    f->alarmSound.onPlay = nullptr;
    QCOMPARE(setBackAtAction, std::optional<bool>(alarm));
    QVERIFY(!f->running());
    QVERIFY(!f->timer.isArmed());
    if (alarm) {
        QVERIFY(f->actions.performed.isEmpty());
        QCOMPARE(f->alarmSound.plays, 1);
        QVERIFY(f->alarmSound.looping);
        QVERIFY(f->control<QWidget>("sbStopOverSound1")->isVisible());
    } else {
        QCOMPARE(f->actions.performed, QList<ActionKind>{ActionKind::PowerOff});
        QCOMPARE(f->actions.checked, QList<ActionKind>{ActionKind::PowerOff});
        QCOMPARE(f->alarmSound.plays, 0);
    }
    // The displays show the inputs again; the hint keeps the last tick's text.
    QCOMPARE(digits(), u"00:01:00"_s);
    QVERIFY(f->control<QLabel>("lblShutDown1")->isHidden());
    QCOMPARE(f->window->trayIcon()->hint(), u"Veltrano-双击显示主窗体\r\n剩余 00:00:00"_s);

    QCOMPARE(f->advance(5'000), 0);
    QCOMPARE(f->actions.performed.size() + f->alarmSound.plays, 1);
}

void TestRun::sleepHeldOffWhileRunWaits_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("end");
    QTest::newRow("关机, stopped by the user") << PowerOffEntry << u"stop"_s;
    QTest::newRow("睡眠, cancelled") << 4 << u"cancel"_s;
    QTest::newRow("关机 fires") << PowerOffEntry << u"fire"_s;
    QTest::newRow("睡眠 fires") << 4 << u"fire"_s;
    QTest::newRow("待机 fires") << 5 << u"fire"_s;
    QTest::newRow("休眠 fires") << 6 << u"fire"_s;
    QTest::newRow("闹铃 fires") << 0 << u"fire"_s;
}

void TestRun::sleepHeldOffWhileRunWaits()
{
    QFETCH(int, entry);
    QFETCH(QString, end);
    auto *list = f->control<QComboBox>("cbxShutdownItem1");
    list->setCurrentIndex(entry);
    setCountdown(0, 1);
    QVERIFY(!f->inhibitor.held);

    pressStart();
    QVERIFY(f->inhibitor.held);
    QCOMPARE(f->inhibitor.reasons, QStringList{u"定时"_s + list->currentText()});
    QCOMPARE(f->stepSeconds(5), 5);
    QCOMPARE(f->inhibitor.reasons.size(), 1);

    // Our own hold must not stand in the way of our own suspend.
    std::optional<bool> heldAtAction;
    f->actions.onPerform = [this, &heldAtAction](ActionKind) {
        heldAtAction = f->inhibitor.held;
    };
    if (end == u"stop")
        pressStart();
    else if (end == u"cancel")
        QVERIFY(f->run.cancel());
    else
        QCOMPARE(f->advance(55'000), 55);
    f->actions.onPerform = nullptr;
    QVERIFY(!f->running());
    QVERIFY(!f->inhibitor.held);
    const bool performs = end == u"fire" && entry != 0;
    QCOMPARE(heldAtAction, performs ? std::optional<bool>(false) : std::nullopt);
}

void TestRun::overlayShownAlways()
{
    check("cbxShowtime1", true);
    pressStart();
    QVERIFY(!f->overlay->isVisible());

    f->stepSeconds(1);
    TfMessage1 &overlay = *f->overlay;
    QVERIFY(overlay.isVisible());
    QCOMPARE(overlay.remainingText(), u"00:59:59"_s);
    QCOMPARE(overlay.geometry(), QRect(1920 - f->overlayTextWidth(), 1040, f->overlayTextWidth(), 40));
    // Show-always alone brings no cue.
    QCOMPARE(f->reminderSound.plays, 0);
    QCOMPARE(f->flasher.flashes, 0);

    f->stepSeconds(1);
    QVERIFY(overlay.isVisible());
    QCOMPARE(overlay.remainingText(), u"00:59:58"_s);

    pressStart();
    QVERIFY(!overlay.isVisible());
}

void TestRun::reminderCues()
{
    setCountdown(0, 2);
    check("cbxLMinute1", true);
    check("cbxLMinuteSound1", true);
    check("cbxScreen1", true);
    auto *lead = f->control<QSpinBox>("seLMinute1");
    QCOMPARE(lead->maximum(), 2);
    lead->setValue(1);

    pressStart();
    // From 00:00:59 through the firing tick: a cue each second, the overlay shown.
    for (int tick = 1; tick <= 120; ++tick) {
        QCOMPARE(f->stepSeconds(1), 1);
        const int cues = qMax(0, tick - 60);
        QCOMPARE(f->reminderSound.plays, cues);
        QCOMPARE(f->flasher.flashes, cues);
        if (tick < 120)
            QCOMPARE(f->overlay->isVisible(), tick > 60);
        if (tick == 61)
            QCOMPARE(digits(), u"00:00:59"_s);
    }
    QVERIFY(!f->running());
    QVERIFY(!f->reminderSound.looping);
    QVERIFY(!f->overlay->isVisible());
    QCOMPARE(f->alarmSound.plays, 1);
}

void TestRun::leadNotANumber()
{
    setCountdown(0, 2);
    check("cbxLMinute1", true);
    check("cbxLMinuteSound1", true);
    auto *lead = f->control<QSpinBox>("seLMinute1");
    lead->setValue(1);
    pressStart();
    f->stepSeconds(61);
    QCOMPARE(f->reminderSound.plays, 1);

    // The settings page is not locked: the user empties the lead field during the run.
    lead->setFocus();
    QTest::keyClick(lead, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(lead, Qt::Key_Backspace);
    QVERIFY(lead->cleanText().isEmpty());
    f->stepSeconds(3);
    // No reminder for those ticks, and no message about it.
    QCOMPARE(f->reminderSound.plays, 1);
    QVERIFY(f->notices.notices().isEmpty());
    QVERIFY(f->running());

    QTest::keyClicks(lead, u"1"_s);
    f->stepSeconds(1);
    QCOMPARE(f->reminderSound.plays, 2);
}

void TestRun::lateWake()
{
    setCountdown(0, 1);
    pressStart();
    const qint64 started = f->clock.bootMs();

    // The tick comes 400 ms late: the display shows the whole seconds really left.
    f->clock.advanceMs(1'400);
    QCOMPARE(f->fireDue(), 1);
    QCOMPARE(digits(), u"00:00:59"_s);
    // The next tick is back on the grid of whole seconds.
    QCOMPARE(f->msUntilWake(), 600);
    QCOMPARE(f->advance(600), 1);
    QCOMPARE(digits(), u"00:00:58"_s);

    // The run still ends at 60 s, not a moment later.
    f->advance(started + 59'999 - f->clock.bootMs());
    QVERIFY(f->running());
    f->advance(1);
    QVERIFY(!f->running());
    QCOMPARE(f->clock.bootMs() - started, 60'000);
    QCOMPARE(f->alarmSound.plays, 1);
}

void TestRun::sleepPastDeadline()
{
    f->control<QComboBox>("cbxShutdownItem1")->setCurrentIndex(PowerOffEntry);
    setCountdown(0, 1);
    pressStart();
    f->stepSeconds(10);
    QCOMPARE(digits(), u"00:00:50"_s);

    // The machine sleeps for two minutes: the first wake after it fires.
    f->clock.advanceMs(120'000);
    QVERIFY(f->actions.performed.isEmpty());
    QCOMPARE(f->fireDue(), 1);
    QCOMPARE(f->actions.performed, QList<ActionKind>{ActionKind::PowerOff});
    QVERIFY(!f->running());
}

void TestRun::wallClockJump()
{
    setCountdown(0, 1);
    pressStart();
    const qint64 started = f->clock.bootMs();
    f->stepSeconds(10);

    // Someone sets the wall clock back an hour, then forward a day: the countdown ignores it.
    for (const qint64 jump : {-3'600'000LL, 86'400'000LL}) {
        f->clock.jumpWallMs(jump);
        Q_EMIT f->timer.wallClockChanged();
        QCOMPARE(digits(), u"00:00:50"_s);
        QVERIFY(f->running());
    }

    f->advance(started + 59'999 - f->clock.bootMs());
    QVERIFY(f->running());
    QCOMPARE(digits(), u"00:00:01"_s);
    f->advance(1);
    QVERIFY(!f->running());
    QCOMPARE(f->alarmSound.plays, 1);
}

void TestRun::atTimeRun()
{
    f->control<QComboBox>("cbxShutdownItem1")->setCurrentIndex(PowerOffEntry);
    targetSixPastNoon();
    check("cbxShowtime1", true);
    check("cbxTopLform1", true);
    const QDateTime target(QDate(2024, 5, 1), QTime(12, 6));
    f->clock.advanceMs(500);

    pressStart();
    QVERIFY(f->running());
    QVERIFY(!f->timer.armedOnBootClock());
    QCOMPARE(f->msUntilWake(), 500); // at 12:00:30.5: the next whole second of the clock

    QCOMPARE(f->advance(500), 1);
    auto *label = f->control<QLabel>("lblDedatetime1");
    QCOMPARE(label->text(), u"2024-05-01 12:00:31"_s);
    QCOMPARE(f->overlay->remainingText(), u"00:05:29"_s);
    QCOMPARE(f->window->trayIcon()->hint(), u"Veltrano-双击显示主窗体\r\n剩余 00:05:29"_s);
    QVERIFY(f->overlay->isVisible());
    QVERIFY(f->overlay->isTopmost());
    QVERIFY(f->overlay->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    // Unchecked, the overlay stays on top all the same.
    check("cbxTopLform1", false);
    f->advance(10'000);
    QVERIFY(f->overlay->isTopmost());
    QVERIFY(f->overlay->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    // The last wake before the target lands on the target itself.
    f->advance(target.toMSecsSinceEpoch() - 1 - f->clock.now().toMSecsSinceEpoch());
    QCOMPARE(f->clock.now().time(), QTime(12, 5, 59, 999));
    QVERIFY(f->running());
    QCOMPARE(label->text(), u"2024-05-01 12:05:59"_s);
    QCOMPARE(f->overlay->remainingText(), u"00:00:01"_s);
    QVERIFY(f->actions.performed.isEmpty());
    QCOMPARE(f->timer.armedAt(), target.toMSecsSinceEpoch());

    QCOMPARE(f->advance(1), 1);
    QCOMPARE(f->clock.now(), target);
    QVERIFY(!f->running());
    QCOMPARE(f->actions.performed, QList<ActionKind>{ActionKind::PowerOff});
    // The target label shows the pickers' target again; the overlay is hidden but stays on
    // top for the rest of its life.
    QCOMPARE(label->text(), u"2024-05-01 12:06:00"_s);
    QVERIFY(!f->overlay->isVisible());
    f->overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(f->overlay.get()));
    QVERIFY(f->overlay->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestRun::atTimePassedUnseen_data()
{
    QTest::addColumn<bool>("clockSet");
    QTest::newRow("asleep") << false;
    QTest::newRow("clock set forward") << true;
}

void TestRun::atTimePassedUnseen()
{
    QFETCH(bool, clockSet);
    f->control<QComboBox>("cbxShutdownItem1")->setCurrentIndex(PowerOffEntry);
    targetSixPastNoon();
    pressStart();
    f->stepSeconds(3);

    // From 12:00:33 to 12:10:33 at once: the target passed unseen; the next tick fires.
    if (clockSet) {
        f->clock.jumpWallMs(600'000);
        Q_EMIT f->timer.wallClockChanged();
    } else {
        f->clock.advanceMs(600'000);
        QCOMPARE(f->fireDue(), 1);
    }
    QCOMPARE(f->actions.performed, QList<ActionKind>{ActionKind::PowerOff});
    QVERIFY(!f->running());
}

QTEST_MAIN(TestRun)
#include "tst_run.moc"
