// The schedule's inputs mirror the run: a run that a later launch or a script starts while the
// window waits in the tray shows, once the window is back, its action and its length or target
// in the locked inputs, and no message box opened on the way; a refused start says what the
// core's run request says for the same inputs.
#include "TryMacros.h"
#include "WindowTest.h"

#include "RunModel.h"
#include "RunRequest.h"
#include "SkinButton.h"
#include "TfShutDown1.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <memory>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

namespace {

// 1 May 2024, 12:00:30.
const QDateTime Now(QDate(2024, 5, 1), QTime(12, 0, 30));

} // namespace

// The window waits in the tray: a case shows it when it wants to.
class TestMirroring : public WindowTest
{
    Q_OBJECT

public:
    TestMirroring()
        : WindowTest({true, false, Now})
    {
    }

private Q_SLOTS:
    void forwardedRunWhileHidden_data();
    void forwardedRunWhileHidden();
    void refusalIsTheRequestsOwn();

private:
    template<typename T>
    T *control(const char *name) const
    {
        return f->control<T>(name);
    }
};

void TestMirroring::forwardedRunWhileHidden_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("countdown");
    QTest::addColumn<QString>("shown"); // the spinners as h:min, or the pickers as date and time

    QTest::newRow("countdown") << QStringList{u"--action"_s, u"关机"_s, u"--in"_s, u"90m"_s, u"--start"_s} << u"关机"_s
                               << true << u"1:30"_s;
    QTest::newRow("the longest countdown")
        << QStringList{u"--action"_s, u"poweroff"_s, u"--in"_s, u"99h60m"_s, u"--start"_s} << u"关机"_s << true
        << u"99:60"_s;
    QTest::newRow("at-time today") << QStringList{u"--action"_s, u"lock"_s, u"--at"_s, u"13:15"_s, u"--start"_s}
                                   << u"锁定"_s << false << u"2024-05-01 13:15"_s;
    QTest::newRow("at-time tomorrow") << QStringList{u"--action"_s, u"重启"_s, u"--at"_s, u"09:00"_s, u"--start"_s}
                                      << u"重启"_s << false << u"2024-05-02 09:00"_s;
}

void TestMirroring::forwardedRunWhileHidden()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, action);
    QFETCH(bool, countdown);
    QFETCH(QString, shown);

    // Waiting in the tray: the window was never shown.
    QVERIFY(!f->window->isVisible());
    const InstanceAnswer answer = f->window->AnswerInstanceRequest({InstanceCall::Apply, arguments});
    QCOMPARE(answer.status, 0);
    QVERIFY(f->window->run().isRunning());
    QVERIFY(f->showWindow());

    QCOMPARE(control<QComboBox>("cbxShutdownItem1")->currentText(), action);
    QCOMPARE(control<QRadioButton>("rbtn1")->isChecked(), countdown);
    QCOMPARE(control<QRadioButton>("rbtn2")->isChecked(), !countdown);
    const QString inputs = countdown
        ? u"%1:%2"_s.arg(control<QSpinBox>("seHour1")->value()).arg(control<QSpinBox>("seMinute1")->value())
        : control<QDateEdit>("dtpDate1")->date().toString(u"yyyy-MM-dd"_s) + u' '
            + control<QTimeEdit>("dtpTime1")->time().toString(u"HH:mm"_s);
    QCOMPARE(inputs, shown);
    if (!countdown)
        QCOMPARE(control<QLabel>("lblDedatetime1")->isVisible(), true);
    for (const char *name : {"rbtn1", "rbtn2", "seHour1", "seMinute1", "dtpDate1", "dtpTime1"})
        QVERIFY2(!f->find(name)->isEnabled(), name);
    // The banner names the run's action.
    QCOMPARE(control<QLabel>("lblShutDown1")->text().trimmed(), action);

    // Stopped, the inputs open again and keep what the run was.
    QCOMPARE(f->window->AnswerInstanceRequest({InstanceCall::Cancel, {}}).status, 0);
    QCOMPARE(control<QRadioButton>("rbtn1")->isEnabled(), true);
    QCOMPARE(control<QComboBox>("cbxShutdownItem1")->currentText(), action);
}

void TestMirroring::refusalIsTheRequestsOwn()
{
    QVERIFY(f->showWindow());
    WindowFixture::click(control<QRadioButton>("rbtn2"));
    control<QTimeEdit>("dtpTime1")->setTime(QTime(12, 6));
    // Half a minute later the target is less than 5 whole minutes ahead.
    f->clock.setNow(Now.addSecs(31));
    const RunSchedule inputs{ActionKind::Alarm, false, {1, 0}, QDateTime(Now.date(), QTime(12, 6))};
    CommandLineRequest start;
    start.start = true;
    const RunRequestOutcome request = ResolveRunRequest(start, inputs, f->clock.now());
    QVERIFY(!request.refusal.isEmpty());

    WindowFixture::click(control<SkinButton>("rbtnStartOrStop1"));
    const QList<Notice> notices = f->notices.take();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().text, request.refusal);
    QVERIFY(!f->window->run().isRunning());
}

QTEST_MAIN(TestMirroring)
#include "tst_mirroring.moc"
