// The warnings on the real window with a fake clock: the run's last minute and the ringing alarm
// in the warning window and the notification, their answers, the firing after the warning, the
// blockers named, and what a screen reader is told.
#include "WindowTest.h"

#include "SkinButton.h"
#include "TfMessage1.h"
#include "TfShutDown1.h"
#include "TryMacros.h"
#include "WarningRules.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

namespace {

// startRun() selects by index, so this must follow any reordering of the list; otherwise the tests
// start another action.
constexpr int PowerOffEntry = 2; // "关机" in the action list

// A notice in one line, so that a failed comparison shows it.
QString line(const WarningNotice &notice)
{
    // The expected strings in the tests follow this field order: summary, body, then key and label
    // of each answer.
    return QStringList{notice.summary,    notice.body,      notice.firstKey,
                       notice.firstLabel, notice.secondKey, notice.secondLabel}
        .join(u'|');
}

// Keeps the order of showing, so comparing with a list also catches a surplus or missing notice.
QStringList lines(const QList<WarningNotice> &notices)
{
    QStringList all;
    for (const WarningNotice &notice : notices)
        all << line(notice);
    return all;
}

// Counts the layout requests that reach a window or any widget in it.
class LayoutRequests final : public QObject
{
public:
    explicit LayoutRequests(QWidget *window)
    {
        // The filter goes on the window and on the widgets it has now; a child added later is not
        // counted.
        window->installEventFilter(this);
        for (QWidget *child : window->findChildren<QWidget *>())
            child->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A resize counts too, since a size can change without a layout request reaching the
        // widget.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
            ++count;
        // Passes the event on, so that counting does not disturb the layout it measures.
        return false;
    }
};

} // namespace

class TestWarning : public WindowTest
{
    Q_OBJECT

public:
    // The odd half minute shows in the expected texts: a run of 1 minute ends at 12:01:30, one of
    // 30 minutes at 12:30:30.
    TestWarning()
        : WindowTest({.now = at(2024, 5, 1, 12, 0, 30)})
    {
    }

private Q_SLOTS:
    void warnsFromItsStart();
    void answers_data();
    void answers();
    void otherAnswersChangeNothing_data();
    void otherAnswersChangeNothing();
    void firingActsBeforeTheWarningCloses();
    void lastMinuteOfALongRun();
    void harmlessActionsNeverWarn_data();
    void harmlessActionsNeverWarn();
    void followsTheActionList();
    void wokePastTheDeadline();
    void blockersListed();
    void closeButtonOnlyHides();
    void alarm_data();
    void alarm();
    void inSightBesideTheOthers_data();
    void inSightBesideTheOthers();
    void announcedAsAlert();

private:
    // Starts a run through the window's own controls, as a user would. The hours are set to 0 so
    // that the length is the given minutes alone.
    void startRun(int entry, int minutes)
    {
        f->control<QComboBox>("cbxShutdownItem1")->setCurrentIndex(entry);
        f->control<QSpinBox>("seMinute1")->setValue(minutes);
        f->control<QSpinBox>("seHour1")->setValue(0);
        WindowFixture::click(f->control<SkinButton>("rbtnStartOrStop1"));
        // In a helper this returns only from the helper: the test is marked as failed, but its
        // next lines still run.
        QVERIFY(f->running());
    }

    // The windows the user sees besides the main window and the overlay.
    QList<QWidget *> shownWarnings() const
    {
        QList<QWidget *> shown;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // Any other visible top-level widget counts as a warning, so a stray window makes
            // these tests fail. Hidden ones are left out because a warning window can outlive its
            // warning.
            if (top->isVisible() && top != f->window.get() && top != f->overlay.get())
                shown << top;
        }
        return shown;
    }

    // The one warning shown, which must have this title; null (and a failure) otherwise.
    QWidget *shownWarning(const QString &title) const
    {
        const QList<QWidget *> shown = shownWarnings();
        // The size is tested first, so first() is not reached with an empty list. The message only
        // logs what was found; the caller has to check the pointer.
        if (shown.size() != 1 || shown.first()->windowTitle() != title) {
            qWarning() << "expected the warning" << title << "alone, shown:" << titles(shown);
            return nullptr;
        }
        return shown.first();
    }

    static QStringList titles(const QList<QWidget *> &windows)
    {
        QStringList all;
        for (const QWidget *window : windows)
            all << window->windowTitle();
        return all;
    }

    static QString text(QWidget *window, const char *label)
    {
        // The label must exist in the window under exactly this object name, as the result of the
        // search is used directly.
        return window->findChild<QLabel *>(QLatin1String(label))->text();
    }

    static QPushButton *button(QWidget *window, const QString &key)
    {
        // Buttons are named after the answer's key, such as postponeButton, so one key serves both
        // the window and the notification in the data-driven tests.
        return window->findChild<QPushButton *>(key + u"Button"_s);
    }

    const QString powerOffTitle = u"Veltrano - 即将关机"_s;
};

void TestWarning::warnsFromItsStart()
{
    // A run of one minute is in its last minute from the start, so the warning is due at once with
    // the full 60 seconds.
    startRun(PowerOffEntry, 1);
    QWidget *warning = shownWarning(powerOffTitle);
    QVERIFY(warning);
    QCOMPARE(text(warning, "lblWarningText1"), u"60秒后关机"_s);
    QCOMPARE(button(warning, u"postpone"_s)->text(), u"推迟10分钟"_s);
    QCOMPARE(button(warning, u"cancel"_s)->text(), u"取消"_s);
    QVERIFY(warning->findChild<QLabel *>(u"lblWarningNote1"_s)->isHidden());
    QVERIFY(warning->findChild<QLabel *>(u"lblWarningBlockers1"_s)->isHidden());
    // The notice names the time of firing, 12:00:30 plus 60 seconds, not a countdown, so it stays
    // right without being sent again each second.
    const QStringList notice{u"Veltrano - 即将关机|将于 12:01:30 关机|postpone|推迟10分钟|cancel|取消"_s};
    QCOMPARE(lines(f->runWarnings.shown), notice);
    QCOMPARE(f->blockers.asked, QList<ActionKind>{ActionKind::PowerOff});

    // Each second changes the seconds and nothing else: no other control, no new layout or size,
    // no new window, no new notice, no new question.
    QCoreApplication::sendPostedEvents();
    const auto before = Snapshot(warning);
    const qsizetype windows = QApplication::topLevelWidgets().size();
    // Created after the posted events were delivered, so that the layout work of showing the
    // window is not counted against the ticks.
    LayoutRequests layouts(warning);
    QCOMPARE(f->stepSeconds(3), 3);
    // Delivers any layout request the three ticks posted; without this the count could be 0 just
    // because nothing had arrived yet.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(text(warning, "lblWarningText1"), u"57秒后关机"_s);
    QCOMPARE(ChangedControls(before, Snapshot(warning)), QStringList{u"lblWarningText1"_s});
    QCOMPARE(layouts.count, 0);
    // Counts hidden top-level widgets as well, so a window created on each tick would be noticed
    // even if it were not shown.
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    QCOMPARE(shownWarning(powerOffTitle), warning);
    QCOMPARE(lines(f->runWarnings.shown), notice);
    QCOMPARE(f->blockers.asked.size(), 1);
}

void TestWarning::answers_data()
{
    QTest::addColumn<bool>("fromWindow");
    QTest::addColumn<QString>("key");
    QTest::newRow("window 推迟10分钟") << true << u"postpone"_s;
    QTest::newRow("window 取消") << true << u"cancel"_s;
    QTest::newRow("notification postpone") << false << u"postpone"_s;
    QTest::newRow("notification cancel") << false << u"cancel"_s;
}

void TestWarning::answers()
{
    QFETCH(bool, fromWindow);
    QFETCH(QString, key);
    startRun(PowerOffEntry, 1);
    QCOMPARE(f->stepSeconds(10), 10);
    // Taken before the answer, because postponing adds ten minutes to the old deadline and not to
    // the moment of the answer.
    const QDateTime firesAt = f->run.status().firesAt;
    QWidget *warning = shownWarning(powerOffTitle);
    QVERIFY(warning);

    if (fromWindow)
        WindowFixture::click(button(warning, key));
    else
        f->runWarnings.press(key);

    QVERIFY(shownWarnings().isEmpty());
    // An answer in either place must close both the window and the notification.
    QVERIFY(!f->runWarnings.open);
    if (key == u"postpone"_s) {
        QVERIFY(f->running());
        QCOMPARE(f->run.status().firesAt, firesAt.addSecs(600));
        // 60 seconds less the 10 stepped leave 50, and the 600 added make 650.
        QCOMPARE(f->run.status().secondsLeft, 650);
    } else {
        QVERIFY(!f->running());
    }
    // Past the old deadline: nothing is done, nothing warns.
    f->advance(60'000);
    // Now 70 seconds after the start, 10 past the old deadline. A postponed run still has 590
    // seconds left, too many for a new warning.
    QVERIFY(f->actions.performed.isEmpty());
    QVERIFY(shownWarnings().isEmpty());
    QCOMPARE(f->runWarnings.shown.size(), 1);
}

void TestWarning::otherAnswersChangeNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("afterPostponing");
    QTest::newRow("unknown key") << u"later"_s << false;
    QTest::newRow("empty key") << QString() << false;
    QTest::newRow("the alarm's key") << u"stop"_s << false;
    // Postponing ends the warning first, so this cancel comes too late and must not stop the
    // postponed run.
    QTest::newRow("cancel of a warning that ended") << u"cancel"_s << true;
}

void TestWarning::otherAnswersChangeNothing()
{
    QFETCH(QString, key);
    QFETCH(bool, afterPostponing);
    startRun(PowerOffEntry, 1);
    if (afterPostponing)
        f->runWarnings.press(u"postpone"_s);
    // Read after any postponing, so that the comparisons below see only the effect of the key
    // under test.
    const ScheduleStatus before = f->run.status();
    const QList<QWidget *> shown = shownWarnings();
    const bool open = f->runWarnings.open;

    f->runWarnings.press(key);
    QCOMPARE(f->run.status(), before);
    QCOMPARE(shownWarnings(), shown);
    QCOMPARE(f->runWarnings.open, open);
}

void TestWarning::firingActsBeforeTheWarningCloses()
{
    startRun(PowerOffEntry, 1);
    // Stays empty if the action is never performed, which the comparison below tells apart from an
    // action performed without a warning.
    std::optional<bool> warnedAtAction;
    f->actions.onPerform = [this, &warnedAtAction](ActionKind) {
        warnedAtAction = shownWarnings().size() == 1 && f->runWarnings.open;
    };
    f->advance(60'000);
    // The callback holds a reference to a local variable, so it is removed before that variable
    // goes out of scope.
    f->actions.onPerform = nullptr;
    QCOMPARE(f->actions.performed, QList<ActionKind>{ActionKind::PowerOff});
    QCOMPARE(warnedAtAction, std::optional<bool>(true));
    QVERIFY(shownWarnings().isEmpty());
    QVERIFY(!f->runWarnings.open);
}

void TestWarning::lastMinuteOfALongRun()
{
    startRun(PowerOffEntry, 30);
    QVERIFY(shownWarnings().isEmpty());
    // One millisecond short of the last minute: 60,001 ms are left and nothing may have happened
    // yet. The next millisecond leaves exactly 60,000 and brings the warning.
    f->advance(29 * 60'000 - 1);
    QVERIFY(shownWarnings().isEmpty());
    QVERIFY(f->runWarnings.shown.isEmpty());
    QVERIFY(f->blockers.asked.isEmpty());

    f->advance(1);
    QWidget *warning = shownWarning(powerOffTitle);
    QVERIFY(warning);
    QCOMPARE(text(warning, "lblWarningText1"), u"60秒后关机"_s);
    QCOMPARE(lines(f->runWarnings.shown),
             QStringList{u"Veltrano - 即将关机|将于 12:30:30 关机|postpone|推迟10分钟|cancel|取消"_s});
}

void TestWarning::harmlessActionsNeverWarn_data()
{
    QTest::addColumn<int>("entry");
    // The numbers are positions in the action list, as with PowerOffEntry.
    QTest::newRow("闹铃") << 0;
    QTest::newRow("关显示器") << 7;
    QTest::newRow("锁定") << 8;
}

void TestWarning::harmlessActionsNeverWarn()
{
    QFETCH(int, entry);
    startRun(entry, 1);
    QVERIFY(shownWarnings().isEmpty());
    // Stops one second before the end, while the run still counts. The recorded notices and
    // questions would also reveal a warning that came and went on the way.
    f->advance(59'000);
    QVERIFY(f->running());
    QVERIFY(shownWarnings().isEmpty());
    QVERIFY(f->runWarnings.shown.isEmpty());
    QVERIFY(f->blockers.asked.isEmpty());
}

void TestWarning::followsTheActionList()
{
    startRun(PowerOffEntry, 1);
    // Changes the action of the running run; its deadline stays at 12:01:30, and the next tick
    // leaves 59 seconds.
    f->run.setAction(ActionKind::Restart);
    QCOMPARE(f->stepSeconds(1), 1);
    QWidget *warning = shownWarning(u"Veltrano - 即将重启"_s);
    QVERIFY(warning);
    QCOMPARE(text(warning, "lblWarningText1"), u"59秒后重启"_s);
    // value() gives an empty string when there is no second notice, so the comparison fails
    // instead of the index going out of range.
    QCOMPARE(lines(f->runWarnings.shown).value(1),
             u"Veltrano - 即将重启|将于 12:01:30 重启|postpone|推迟10分钟|cancel|取消"_s);
    // The new action brings a new question. The outer parentheses keep the macro from splitting
    // its argument at the comma inside the braces.
    QCOMPARE(f->blockers.asked, (QList<ActionKind>{ActionKind::PowerOff, ActionKind::Restart}));

    // To an action that does not warn: the warning goes.
    f->run.setAction(ActionKind::Lock);
    QVERIFY(shownWarnings().isEmpty());
    QVERIFY(!f->runWarnings.open);
}

void TestWarning::wokePastTheDeadline()
{
    startRun(PowerOffEntry, 30);
    // Sleeps 10 minutes past the deadline of a 30-minute run. Instead of acting on waking, the run
    // gives a fresh minute: 12:40:30 plus 60 seconds is the 12:41:30 expected in the notice.
    f->clock.sleepMs(40 * 60'000);
    QVERIFY(f->fireDue() > 0);
    QVERIFY(f->actions.performed.isEmpty());
    QWidget *warning = shownWarning(powerOffTitle);
    QVERIFY(warning);
    QCOMPARE(text(warning, "lblWarningText1"), u"60秒后关机"_s);
    QVERIFY(warning->findChild<QLabel *>(u"lblWarningNote1"_s)->isVisible());
    QCOMPARE(text(warning, "lblWarningNote1"), WarningWokeText());
    QCOMPARE(lines(f->runWarnings.shown),
             QStringList{u"Veltrano - 即将关机|将于 12:41:30 关机\n"_s + WarningWokeText()
                         + u"|postpone|推迟10分钟|cancel|取消"_s});
}

void TestWarning::blockersListed()
{
    startRun(PowerOffEntry, 1);
    QWidget *warning = shownWarning(powerOffTitle);
    QVERIFY(warning);
    // The pointer is kept across two warnings, which relies on the window and its label being
    // reused, not rebuilt.
    auto *list = warning->findChild<QLabel *>(u"lblWarningBlockers1"_s);
    f->blockers.answer({u"apt: 正在安装更新"_s, u"<b>backup</b>: 正在备份"_s});
    QVERIFY(list->isVisible());
    // A program's text may contain markup; it has to appear literally, hence the check for plain
    // text below.
    QCOMPARE(list->text(), u"可能阻止或推迟关机的程序：\n· apt: 正在安装更新\n· <b>backup</b>: 正在备份"_s);
    QCOMPARE(list->textFormat(), Qt::PlainText);

    // The next warning asks again and shows nothing until its answer; an answer that comes
    // after its warning has gone is dropped.
    f->runWarnings.press(u"postpone"_s);
    // Postponing at 60 seconds left gives 660; ten minutes later 60 are left again and the second
    // warning is due.
    f->advance(10 * 60'000);
    QVERIFY(shownWarning(powerOffTitle));
    QVERIFY(list->isHidden());
    QCOMPARE(f->blockers.asked.size(), 2);
    f->runWarnings.press(u"cancel"_s);
    f->blockers.answer({u"apt: 正在安装更新"_s});
    QVERIFY(list->isHidden());
}

// The title bar's close button: the warning goes until the next one, nothing else changes, and
// with the main window in the tray the program does not end as with its last window.
void TestWarning::closeButtonOnlyHides()
{
    f->window->hide();
    startRun(PowerOffEntry, 1);
    QWidget *warning = shownWarning(powerOffTitle);
    QVERIFY(warning);
    QSignalSpy lastWindow(qApp, &QGuiApplication::lastWindowClosed);
    // The close runs inside an event loop. A quit posted by it would be handled before the queued
    // exit and end the loop with status 0, so getting 3 shows that no quit came.
    const int status = WindowFixture::execUntilQuit([warning] {
        warning->close();
        // After a quit that the close may have posted.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(3); }, Qt::QueuedConnection);
    });
    QCOMPARE(status, 3);
    QCOMPARE(lastWindow.size(), 0);
    QVERIFY(shownWarnings().isEmpty());
    QVERIFY(f->running());
    // Closing the window is not an answer: the notification stays open and can still postpone the
    // run, as the next step does.
    QVERIFY(f->runWarnings.open);

    f->runWarnings.press(u"postpone"_s);
    f->advance(10 * 60'000);
    QCOMPARE(shownWarning(powerOffTitle), warning);
}

void TestWarning::alarm_data()
{
    QTest::addColumn<bool>("fromWindow");
    QTest::addColumn<QString>("key");
    QTest::newRow("window 10分钟后再响") << true << u"snooze"_s;
    QTest::newRow("window 停止闹铃") << true << u"stop"_s;
    QTest::newRow("notification snooze") << false << u"snooze"_s;
    QTest::newRow("notification stop") << false << u"stop"_s;
}

void TestWarning::alarm()
{
    QFETCH(bool, fromWindow);
    QFETCH(QString, key);
    f->startAlarm();
    QWidget *warning = shownWarning(u"Veltrano - 闹铃"_s);
    QVERIFY(warning);
    QCOMPARE(text(warning, "lblWarningText1"), u"闹铃 12:00 响起"_s);
    QCOMPARE(button(warning, u"snooze"_s)->text(), u"10分钟后再响"_s);
    QCOMPARE(button(warning, u"stop"_s)->text(), u"停止闹铃"_s);
    QCOMPARE(lines(f->alarmWarnings.shown),
             QStringList{u"Veltrano - 闹铃|闹铃 12:00 响起|snooze|10分钟后再响|stop|停止闹铃"_s});
    // Alarm and run report to separate notifications, so an alarm must leave the run's untouched.
    QVERIFY(f->runWarnings.shown.isEmpty());

    if (fromWindow)
        WindowFixture::click(button(warning, key));
    else
        f->alarmWarnings.press(key);
    QVERIFY(!f->run.isAlarmRinging());
    QVERIFY(!f->alarmSound.playing);
    QVERIFY(shownWarnings().isEmpty());
    QVERIFY(!f->alarmWarnings.open);
    QCOMPARE(f->run.isAlarmSnoozed(), key == u"snooze"_s);

    // A snoozed alarm warns again when it rings again.
    f->advance(10 * 60'000);
    // Ten minutes is the snooze time: a snoozed alarm rings and warns again, while a stopped one
    // stays silent with no window.
    QCOMPARE(f->run.isAlarmRinging(), key == u"snooze"_s);
    QCOMPARE(shownWarnings().size(), key == u"snooze"_s ? 1 : 0);
    QCOMPARE(f->alarmWarnings.open, key == u"snooze"_s);
}

void TestWarning::inSightBesideTheOthers_data()
{
    QTest::addColumn<QPoint>("mainWindowAt");
    QTest::newRow("main window where start-up puts it") << QPoint(-1, -1);
    QTest::newRow("main window at the top middle") << QPoint(820, 150);
    QTest::newRow("main window at the top left") << QPoint(0, 0);
}

// The alarm's warning, a run's warning and the main window, all in sight at once.
void TestWarning::inSightBesideTheOthers()
{
    QFETCH(QPoint, mainWindowAt);
    // A negative x marks the row that leaves the window where it is; the row at 0, 0 does move it.
    if (mainWindowAt.x() >= 0)
        f->window->move(mainWindowAt);
    f->startAlarm();
    startRun(PowerOffEntry, 1);
    QList<QWidget *> shown = shownWarnings();
    QCOMPARE(shown.size(), 2);
    shown << f->window.get();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QWidget *window : shown) {
        // The frame geometry includes the title bar, so the whole window with its decoration has
        // to fit in the available area.
        QVERIFY(screen.contains(window->frameGeometry()));
        for (const QWidget *other : shown) {
            QVERIFY2(window == other || !window->frameGeometry().intersects(other->frameGeometry()),
                     qPrintable(window->windowTitle() + u" covers "_s + other->windowTitle()));
        }
    }
}

// The announcement itself needs a platform with accessibility: see tst_warning_x11.
void TestWarning::announcedAsAlert()
{
    startRun(PowerOffEntry, 1);
    QWidget *warning = shownWarning(powerOffTitle);
    QVERIFY(warning);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(warning);
    QCOMPARE(window->role(), QAccessible::AlertMessage);
    QCOMPARE(window->text(QAccessible::Name), powerOffTitle);
    for (const auto &[key, name] : {std::pair{u"postpone"_s, u"推迟10分钟"_s}, std::pair{u"cancel"_s, u"取消"_s}}) {
        QAccessibleInterface *answer = QAccessible::queryAccessibleInterface(button(warning, key));
        QCOMPARE(answer->role(), QAccessible::Button);
        QCOMPARE(answer->text(QAccessible::Name), name);
        // Only the presence of a description is required, so its wording can change without
        // touching this test.
        QVERIFY(!answer->text(QAccessible::Description).isEmpty());
    }
}

QTEST_MAIN(TestWarning)
#include "tst_warning.moc"
