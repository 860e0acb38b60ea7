// The schedule page's third mode: runs on a condition. The row's inputs per kind, their bounds
// in the band above the title, the inputs locked during a run and mirrored from the command
// line, the kinds this session cannot watch, and what a waiting run shows in the digits'
// place, the overlay and the tray hint until its condition is met.
#include "WindowTest.h"

#include "CommandLine.h"
#include "ConditionRules.h"
#include "PopupComboBox.h"
#include "RunningProgram.h"
#include "SkinButton.h"
#include "TfMessage1.h"
#include "TfShutDown1.h"
#include "TrayIcon.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

namespace {

// 1 May 2024, 12:00:30.
const QDateTime Now(QDate(2024, 5, 1), QTime(12, 0, 30));

// The band between the at-time row and the "倒计时" title, on the schedule page.
constexpr int BandTop = 61;
constexpr int BandBottom = 86;

// Every input of the row beyond the list of conditions, and which kind shows each.
const QStringList ProgramInputs{u"cbxProgram1"_s};
const QStringList IdleInputs{u"seIdleMinute1"_s, u"lblIdleMinute1"_s};
const QStringList QuietInputs{u"seQuietRate1"_s, u"lblQuietRate1"_s, u"seQuietMinute1"_s, u"lblQuietMinute1"_s};

const QList<RunningProgram> Programs{
    {4711, 90001, u"ffmpeg"_s, true},
    {815, 123, u"blender"_s, true},
    {1, 1, u"init"_s, false},
};

} // namespace

class TestCondition : public WindowTest
{
    Q_OBJECT

public:
    TestCondition()
        : WindowTest({.now = Now})
    {
    }

private Q_SLOTS:
    void kindInputs_data();
    void kindInputs();
    void mirroredFromCommandLine_data();
    void mirroredFromCommandLine();
    void programList();
    void unavailableKindDisabled();
    void refusalInNoticeBox_data();
    void refusalInNoticeBox();
    void waitingShowsProgress();
    void overlayWrapsWhatIsWiderThanTheScreen();
    void metConditionCountsDown();

private:
    void prepareCase() override { f->programs.programs = Programs; }

    template<typename T>
    T *control(const char *name) const
    {
        return f->control<T>(name);
    }
    QWidget *widget(const QString &name) const { return f->find(name.toLatin1().constData()); }
    void pressStart() { WindowFixture::click(control<SkinButton>("rbtnStartOrStop1")); }
    void chooseKind(ConditionKind kind)
    {
        WindowFixture::click(control<QRadioButton>("rbtn3"));
        auto *kinds = control<QComboBox>("cbxCondition1");
        kinds->setCurrentIndex(kinds->findData(static_cast<int>(kind)));
    }
    FakeConditionWatch &watchOf(ConditionKind kind) const
    {
        return kind == ConditionKind::ProgramExits ? f->programExits
            : kind == ConditionKind::UserIdle      ? f->userIdle
                                                   : f->networkQuiet;
    }
    QString progressShown() const { return control<QLabel>("lblProgress1")->text(); }
    bool digitsShown() const
    {
        for (const char *name : {"lblHour1", "lblColon1", "lblMinute1", "lblColon2", "lblSecond1"}) {
            if (f->find(name)->isHidden())
                return false;
        }
        return true;
    }
};

void TestCondition::kindInputs_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("preview"); // the digits' place before the start

    QTest::newRow("程序退出") << int(ConditionKind::ProgramExits) << ProgramInputs << u"等待 ffmpeg 退出"_s;
    QTest::newRow("无人操作") << int(ConditionKind::UserIdle) << IdleInputs << u"等待无人操作 20 分钟"_s;
    QTest::newRow("网络空闲") << int(ConditionKind::NetworkQuiet) << QuietInputs << u"等待网络流量超过 50 KB/s"_s;
}

void TestCondition::kindInputs()
{
    QFETCH(int, kind);
    QFETCH(QStringList, inputs);
    QFETCH(QString, preview);
    const auto conditionKind = static_cast<ConditionKind>(kind);

    chooseKind(conditionKind);
    if (conditionKind == ConditionKind::ProgramExits) {
        auto *programs = control<PopupComboBox>("cbxProgram1");
        programs->showPopup();
        programs->hidePopup();
        programs->setCurrentIndex(0);
    }
    QCOMPARE(control<QComboBox>("cbxCondition1")->currentText(), ConditionListText(conditionKind));
    // Only the chosen kind's inputs show, each within the band and the page.
    const QRect page = control<QWidget>("pMission1")->rect();
    for (const QString &name : ProgramInputs + IdleInputs + QuietInputs + QStringList{u"cbxCondition1"_s, u"rbtn3"_s}) {
        QWidget *input = widget(name);
        const bool shown = inputs.contains(name) || name == u"cbxCondition1"_s || name == u"rbtn3"_s;
        QVERIFY2(input->isVisible() == shown, qPrintable(name));
        if (!shown)
            continue;
        QVERIFY2(input->isEnabled(), qPrintable(name));
        const QRect bounds = input->geometry();
        QVERIFY2(bounds.top() >= BandTop && bounds.bottom() < BandBottom && page.contains(bounds), qPrintable(name));
        QVERIFY2(bounds.right() <= page.right(), qPrintable(name));
    }
    // The clock modes' inputs are greyed, their digits hidden for the condition's preview.
    for (const char *name : {"seHour1", "seMinute1", "dtpDate1", "dtpTime1"})
        QVERIFY2(!f->find(name)->isEnabled(), name);
    QVERIFY(!digitsShown());
    QVERIFY(control<QLabel>("lblDedatetime1")->isHidden());
    QCOMPARE(progressShown(), preview);
    // The reminder covers the warning minute that a met condition leaves.
    QCOMPARE(control<QSpinBox>("seLMinute1")->maximum(), 1);

    // Started, every input of the page is locked, and the run waits for what they said.
    FakeConditionWatch &watch = watchOf(conditionKind);
    watch.setProgress(u"还在等"_s);
    pressStart();
    QVERIFY(f->running());
    QVERIFY(f->run.isWaitingForCondition());
    QVERIFY(watch.isWatching());
    QCOMPARE(watch.condition(), f->run.schedule().condition);
    QCOMPARE(watch.condition().kind, conditionKind);
    for (const QString &name : QStringList{u"rbtn1"_s, u"rbtn2"_s, u"rbtn3"_s, u"cbxCondition1"_s} + inputs) {
        if (!name.startsWith(u"lbl"))
            QVERIFY2(!widget(name)->isEnabled(), qPrintable(name));
    }
    QCOMPARE(progressShown(), u"还在等"_s);

    // Stopped, the row opens again and keeps its inputs.
    pressStart();
    QVERIFY(!f->running());
    QVERIFY(!watch.isWatching());
    for (const QString &name : QStringList{u"rbtn3"_s, u"cbxCondition1"_s} + inputs)
        QVERIFY2(widget(name)->isEnabled(), qPrintable(name));
    QVERIFY(control<QRadioButton>("rbtn3")->isChecked());
    QCOMPARE(progressShown(), preview);
    QCOMPARE(f->window->trayIcon()->hint(), u"Veltrano-双击显示主窗体"_s);
}

void TestCondition::mirroredFromCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown"); // the chosen kind's inputs as they read

    QTest::newRow("--when-idle") << QStringList{u"--when-idle"_s, u"25m"_s} << int(ConditionKind::UserIdle) << u"25"_s;
    QTest::newRow("--when-exits a listed id")
        << QStringList{u"--when-exits"_s, u"815"_s} << int(ConditionKind::ProgramExits) << u"blender (815)"_s;
    QTest::newRow("--when-exits an unlisted id")
        << QStringList{u"--when-exits"_s, u"999"_s} << int(ConditionKind::ProgramExits) << u"999"_s;
    QTest::newRow("--when-exits a name") << QStringList{u"--when-exits"_s, u"/usr/bin/wget"_s}
                                         << int(ConditionKind::ProgramExits) << u"wget"_s;
    QTest::newRow("--when-quiet") << QStringList{u"--when-quiet"_s, u"120"_s, u"--for"_s, u"7m"_s}
                                  << int(ConditionKind::NetworkQuiet) << u"120 KB/s 7"_s;
}

void TestCondition::mirroredFromCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, kind);
    QFETCH(QString, shown);
    const auto conditionKind = static_cast<ConditionKind>(kind);

    // Started from the other modes: the command line's run switches the page to the third.
    WindowFixture::click(control<QRadioButton>("rbtn2"));
    const CommandLineParse parse = ParseCommandLine(
        QStringList{u"veltrano"_s, u"--action"_s, u"关机"_s} + arguments + QStringList{u"--start"_s}, u"1"_s);
    QVERIFY2(!parse.exit, qPrintable(parse.error));
    watchOf(conditionKind).setProgress(u"命令行的等待"_s);
    const StartUpOutcome outcome = f->window->ApplyCommandLine(parse.request);
    QVERIFY2(!outcome.exit, qPrintable(outcome.message));
    QVERIFY(f->run.isWaitingForCondition());

    QVERIFY(control<QRadioButton>("rbtn3")->isChecked());
    QCOMPARE(control<QComboBox>("cbxCondition1")->currentText(), ConditionListText(conditionKind));
    QString inputs;
    switch (conditionKind) {
    case ConditionKind::ProgramExits:
        inputs = control<QComboBox>("cbxProgram1")->currentText();
        break;
    case ConditionKind::UserIdle:
        inputs = control<QSpinBox>("seIdleMinute1")->text();
        break;
    default:
        inputs =
            u"%1 KB/s %2"_s.arg(control<QSpinBox>("seQuietRate1")->text(), control<QSpinBox>("seQuietMinute1")->text());
        break;
    }
    QCOMPARE(inputs, shown);
    for (const char *name :
         {"rbtn1", "rbtn2", "rbtn3", "cbxCondition1", "cbxProgram1", "seIdleMinute1", "seQuietRate1", "seQuietMinute1"})
        QVERIFY2(!f->find(name)->isEnabled(), name);
    QCOMPARE(progressShown(), u"命令行的等待"_s);
    QVERIFY(!digitsShown());
    QCOMPARE(control<QLabel>("lblShutDown1")->text().trimmed(), u"关机"_s);
    // What the inputs read back is the run's condition: a start from them would wait for the same.
    RunCondition read = f->run.schedule().condition;
    if (conditionKind == ConditionKind::ProgramExits && read.pid == 815) {
        read.startTicks = 123;
        read.program = u"blender"_s;
    }
    f->run.stop();
    QVERIFY(control<QRadioButton>("rbtn3")->isEnabled());
    WindowFixture::click(control<SkinButton>("rbtnStartOrStop1"));
    QVERIFY(f->running());
    QCOMPARE(f->run.schedule().condition, read);
}

void TestCondition::programList()
{
    chooseKind(ConditionKind::ProgramExits);
    auto *list = control<PopupComboBox>("cbxProgram1");
    QCOMPARE(f->programs.reads, 0);
    list->showPopup();
    list->hidePopup();
    QCOMPARE(f->programs.reads, 1);
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    // In the order the platform's list gives, which puts the user's own first.
    QCOMPARE(entries, (QStringList{u"ffmpeg (4711)"_s, u"blender (815)"_s, u"init (1)"_s}));
    list->setCurrentIndex(1);

    // Read again at the next opening: the chosen process stays chosen while it runs.
    f->programs.programs.prepend({2000, 5, u"aria2c"_s, true});
    list->showPopup();
    list->hidePopup();
    QCOMPARE(f->programs.reads, 2);
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->currentText(), u"blender (815)"_s);

    pressStart();
    QVERIFY(f->running());
    const RunCondition watched = f->programExits.condition();
    QCOMPARE(watched.pid, 815);
    QCOMPARE(watched.startTicks, 123u);
    f->run.stop();

    // A name typed in stands for every process of that name.
    list->setEditText(u"  rsync "_s);
    pressStart();
    QVERIFY(f->running());
    QCOMPARE(f->programExits.condition().pid, 0);
    QCOMPARE(f->programExits.condition().program, u"rsync"_s);
    QCOMPARE(progressShown(), f->programExits.progressText());
}

void TestCondition::unavailableKindDisabled()
{
    const QString reason = u"此会话没有空闲时间的来源"_s;
    f->userIdle.setUnavailable(reason);
    auto *kinds = control<PopupComboBox>("cbxCondition1");
    kinds->showPopup();
    kinds->hidePopup();
    const auto *model = qobject_cast<QStandardItemModel *>(kinds->model());
    QVERIFY(model);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem *item = model->item(row);
        const bool idle = item->text() == u"无人操作"_s;
        QCOMPARE(item->isEnabled(), !idle);
        QCOMPARE(item->toolTip(), idle ? reason : QString());
    }

    // Chosen anyway (a mirror, say): the start says why not.
    chooseKind(ConditionKind::UserIdle);
    pressStart();
    QVERIFY(!f->running());
    const QList<Notice> notices = f->notices.take();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().text, reason);
}

void TestCondition::refusalInNoticeBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("watchRefusal"); // the watch's own, at its start
    QTest::addColumn<QString>("notice");

    QTest::newRow("no program chosen") << int(ConditionKind::ProgramExits) << QString()
                                       << u"请选择要等待退出的程序！"_s;
    QTest::newRow("the watch refuses") << int(ConditionKind::NetworkQuiet) << u"没有这个网络接口"_s
                                       << u"没有这个网络接口"_s;
}

void TestCondition::refusalInNoticeBox()
{
    QFETCH(int, kind);
    QFETCH(QString, watchRefusal);
    QFETCH(QString, notice);
    const auto conditionKind = static_cast<ConditionKind>(kind);
    watchOf(conditionKind).refuseStarts(watchRefusal);

    chooseKind(conditionKind);
    pressStart();
    QVERIFY(!f->running());
    const QList<Notice> notices = f->notices.take();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().text, notice);
    QVERIFY(control<QRadioButton>("rbtn3")->isEnabled());
}

void TestCondition::waitingShowsProgress()
{
    control<QCheckBox>("cbxShowtime1")->setChecked(true);
    chooseKind(ConditionKind::NetworkQuiet);
    f->networkQuiet.setProgress(u"等待网络流量超过 50 KB/s"_s);
    pressStart();
    TfMessage1 &overlay = *f->overlay;
    TrayIcon *tray = f->window->trayIcon();
    QCOMPARE(tray->hint(), u"Veltrano-双击显示主窗体\r\n等待网络流量超过 50 KB/s"_s);
    QVERIFY(overlay.isVisible());
    QCOMPARE(overlay.remainingText(), u"等待网络流量超过 50 KB/s"_s);

    // The longest text shrinks to the page's width, from the target label's size down.
    const QString longer = u"网速 12 KB/s，低于 50 KB/s 已 3:20/5:00"_s;
    f->networkQuiet.setProgress(longer);
    auto *place = control<QLabel>("lblProgress1");
    QCOMPARE(place->text(), longer);
    QVERIFY(place->font().pixelSize() <= 24);
    QVERIFY(place->wordWrap() || QFontMetrics(place->font()).horizontalAdvance(longer) <= place->width());
    QVERIFY(place->geometry().right() < control<QWidget>("pMission1")->width());
    QCOMPARE(tray->hint(), u"Veltrano-双击显示主窗体\r\n"_s + longer);
    // The overlay widens for it, still at the screen's right edge.
    QCOMPARE(overlay.remainingText(), longer);
    QCOMPARE(overlay.width(), overlay.OverlayTextWidth());
    QCOMPARE(overlay.geometry().right(), 1919);

    // No tick while it waits: nothing to count.
    QVERIFY(!f->timer.isArmed());
    QCOMPARE(f->stepSeconds(3), 0);
    QCOMPARE(place->text(), longer);

    // Nothing to postpone yet: the tray menu's 推迟10分钟 says so.
    Q_EMIT tray->postponeRequested();
    const QList<Notice> notices = f->notices.take();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().text, PostponeWhileWaitingNotice());
    QVERIFY(f->run.isWaitingForCondition());
}

void TestCondition::overlayWrapsWhatIsWiderThanTheScreen()
{
    TfMessage1 &overlay = *f->overlay;
    overlay.PaintProgress(u"等待 ffmpeg 退出"_s);
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    QCOMPARE(overlay.height(), 40);
    // A program's name can be long: the overlay keeps to the screen, on more lines.
    const QString longest = u"等待 %1 退出"_s.arg(QString(200, u'x'));
    overlay.PaintProgress(longest);
    QVERIFY(overlay.OverlayTextWidth() > 1920);
    QVERIFY(overlay.width() <= 1920);
    QVERIFY(overlay.height() > 40);
    QCOMPARE(overlay.geometry().right(), 1919);
    QCOMPARE(overlay.geometry().bottom(), 1079);
}

void TestCondition::metConditionCountsDown()
{
    control<QCheckBox>("cbxShowtime1")->setChecked(true);
    control<QCheckBox>("cbxLMinute1")->setChecked(true);
    control<QCheckBox>("cbxLMinuteSound1")->setChecked(true);
    control<QComboBox>("cbxShutdownItem1")->setCurrentIndex(2); // "关机" warns
    chooseKind(ConditionKind::UserIdle);
    f->userIdle.setProgress(u"无人操作 3/20 分钟"_s);
    pressStart();
    QVERIFY(!digitsShown());
    QCOMPARE(progressShown(), u"无人操作 3/20 分钟"_s);

    // Met: the warning minute counts down in the digits, with the reminder's sound.
    f->userIdle.meet();
    QVERIFY(f->run.isWarning());
    QVERIFY(digitsShown());
    QVERIFY(control<QLabel>("lblProgress1")->isHidden());
    const auto digits = [this]() -> QString {
        return control<QLabel>("lblHour1")->text() + u':' + control<QLabel>("lblMinute1")->text() + u':'
            + control<QLabel>("lblSecond1")->text();
    };
    QCOMPARE(digits(), u"00:01:00"_s);
    f->stepSeconds(2);
    QCOMPARE(digits(), u"00:00:58"_s);
    QVERIFY(f->reminderSound.plays > 0);
    // The overlay narrows from the progress text to the digits.
    QCOMPARE(f->overlay->remainingText(), u"00:00:58"_s);
    QCOMPARE(f->overlay->width(), f->overlay->OverlayTextWidth());
    QVERIFY(f->window->trayIcon()->hint().endsWith(u"剩余 00:00:58"_s));

    // The user came back during the warning: the run waits again and says so.
    f->userIdle.setProgress(u"等待无人操作 20 分钟"_s);
    f->userIdle.lose();
    QVERIFY(f->run.isWaitingForCondition());
    QVERIFY(!digitsShown());
    QCOMPARE(progressShown(), u"等待无人操作 20 分钟"_s);
    QCOMPARE(f->window->trayIcon()->hint(), u"Veltrano-双击显示主窗体\r\n等待无人操作 20 分钟"_s);
}

QTEST_MAIN(TestCondition)
#include "tst_condition.moc"
