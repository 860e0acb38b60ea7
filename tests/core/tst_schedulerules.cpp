/*
 * Runs tables of cases through the free functions that bound reminder choices, countdown lengths
 * and target times. The slots work in pairs: Qt Test calls the one ending in _data first, then
 * runs its partner once for each row, where QFETCH reads the columns by name and the result is
 * compared. The current time is passed in as an argument, so the outcome does not hang on the
 * machine's clock. The time zone does matter, and initTestCase settles it before the rows are
 * built.
 */
#include "ScheduleRules.h"

#include "TestSupport.h"

#include <QTest>

#include <ctime>
#include <limits>

using namespace veltrano;
using veltrano::test::at;
using veltrano::test::UseTimeZone;

namespace {

// Built on demand: a local QDateTime settles its offset when it is made.
QDateTime noonAndHalfAMinute()
{
    // The half minute puts the next full minutes on either side of the 5 minute limit: 12:05 is 4
    // min 30 s away, 12:06 is 5 min 30 s.
    return at(2024, 5, 1, 12, 0, 30);
}

} // namespace

class TestScheduleRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void reminderRange_data();
    void reminderRange();
    void countdownDuration_data();
    void countdownDuration();
    void targetTimeAccepted_data();
    void targetTimeAccepted();
    void targetDateAccepted_data();
    void targetDateAccepted();
    void atTimeStart_data();
    void atTimeStart();
    void remainingMinutes_data();
    void remainingMinutes();
};

// Qt Test calls this before the other slots and skips them if the check fails. In a zone without
// this change the two times lie 61 minutes apart, and the spring change rows would expect the
// wrong results.
void TestScheduleRules::initTestCase()
{
    UseTimeZone("Europe/Berlin");
    // The spring change of 2024: 02:00 becomes 03:00.
    QCOMPARE(at(2024, 3, 31, 1, 59).secsTo(at(2024, 3, 31, 3, 0)), 60);
}

void TestScheduleRules::reminderRange_data()
{
    // A streamed value must have exactly its column's type, hence qint64{0} in the rows: a plain 0
    // is an int.
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");

    // The maximum follows the remaining minutes up to 20, and the value follows the maximum up to
    // 5: 12 gives 12 and 5, 60 gives 20 and 5.
    QTest::newRow("0") << qint64{0} << 0 << 0;
    QTest::newRow("1") << qint64{1} << 1 << 1;
    QTest::newRow("3") << qint64{3} << 3 << 3;
    QTest::newRow("4") << qint64{4} << 4 << 4;
    QTest::newRow("5") << qint64{5} << 5 << 5;
    QTest::newRow("12") << qint64{12} << 12 << 5;
    QTest::newRow("19") << qint64{19} << 19 << 5;
    QTest::newRow("20") << qint64{20} << 20 << 5;
    QTest::newRow("60") << qint64{60} << 20 << 5;
    QTest::newRow("5999") << qint64{5999} << 20 << 5;
    // The limit has to be applied in 64 bits. Cut down to an int first, this number becomes -1 and
    // would give a maximum of 0.
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << 20 << 5;
    QTest::newRow("-1") << qint64{-1} << 0 << 0;
    QTest::newRow("target long past") << qint64{-100000} << 0 << 0;
}

void TestScheduleRules::reminderRange()
{
    QFETCH(qint64, remaining);
    QFETCH(int, maximum);
    QFETCH(int, value);
    const ReminderRange range = ReminderRangeFor(remaining);
    QCOMPARE(range.maximum, maximum);
    QCOMPARE(range.value, value);
}

void TestScheduleRules::countdownDuration_data()
{
    QTest::addColumn<qint64>("hours");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<bool>("valid");

    QTest::newRow("0 h 0 min") << qint64{0} << qint64{0} << false;
    QTest::newRow("0 h 1 min") << qint64{0} << qint64{1} << true;
    QTest::newRow("1 h 0 min") << qint64{1} << qint64{0} << true;
    QTest::newRow("99 h 60 min") << qint64{99} << qint64{60} << true;
}

void TestScheduleRules::countdownDuration()
{
    QFETCH(qint64, hours);
    QFETCH(qint64, minutes);
    QFETCH(bool, valid);
    QCOMPARE(IsCountdownDurationValid(hours, minutes), valid);
}

void TestScheduleRules::targetTimeAccepted_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("target");
    QTest::addColumn<bool>("accepted");

    const QDateTime now = noonAndHalfAMinute();
    QTest::newRow("12:05 at 12:00:30") << now << at(2024, 5, 1, 12, 5) << false;
    QTest::newRow("12:06 at 12:00:30") << now << at(2024, 5, 1, 12, 6) << true;
    // The limit is inclusive and exact to the millisecond: 300000 ms pass, the 299999 ms of the
    // next row do not, although they round to 5 minutes.
    QTest::newRow("exactly 5 minutes ahead") << now << at(2024, 5, 1, 12, 5, 30) << true;
    QTest::newRow("a millisecond short") << now << at(2024, 5, 1, 12, 5, 29, 999) << false;
    QTest::newRow("the current minute") << now << at(2024, 5, 1, 12, 0) << false;
    QTest::newRow("an earlier time tomorrow") << now << at(2024, 5, 2, 8, 0) << true;
    // Across the spring change 01:57 to 03:01 is 4 real minutes, 03:03 is 6.
    QTest::newRow("over the spring change, too soon") << at(2024, 3, 31, 1, 57) << at(2024, 3, 31, 3, 1) << false;
    QTest::newRow("over the spring change") << at(2024, 3, 31, 1, 57) << at(2024, 3, 31, 3, 3) << true;
}

void TestScheduleRules::targetTimeAccepted()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, target);
    QFETCH(bool, accepted);
    // The rows list now before target, but the call takes the target first. Both are QDateTime, so
    // a swap would compile.
    QCOMPARE(IsTargetTimeAccepted(target, now), accepted);
}

void TestScheduleRules::targetDateAccepted_data()
{
    QTest::addColumn<QDate>("picked");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("yesterday") << QDate(2024, 4, 30) << false;
    QTest::newRow("today") << QDate(2024, 5, 1) << true;
    QTest::newRow("tomorrow") << QDate(2024, 5, 2) << true;
    // 31 December falls later in the calendar than 1 May, so this row fails if the year is left
    // out of the comparison.
    QTest::newRow("last year") << QDate(2023, 12, 31) << false;
}

void TestScheduleRules::targetDateAccepted()
{
    QFETCH(QDate, picked);
    QFETCH(bool, accepted);
    QCOMPARE(IsTargetDateAccepted(picked, QDate(2024, 5, 1)), accepted);
}

void TestScheduleRules::atTimeStart_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("target");
    QTest::addColumn<bool>("valid");

    const QDateTime now = noonAndHalfAMinute();
    QTest::newRow("12:06 at 12:00:30") << now << at(2024, 5, 1, 12, 6) << true;
    QTest::newRow("12:05 at 12:00:30") << now << at(2024, 5, 1, 12, 5) << false;
    QTest::newRow("exactly 5 minutes ahead") << now << at(2024, 5, 1, 12, 5, 30) << true;
    QTest::newRow("the current minute") << now << at(2024, 5, 1, 12, 0) << false;
    // The distance must keep its sign: 11:00 is 60 min 30 s back, which as a bare amount would
    // pass the 5 minute limit.
    QTest::newRow("past, more than 5 minutes") << now << at(2024, 5, 1, 11, 0) << false;
    QTest::newRow("tomorrow") << now << at(2024, 5, 2, 0, 0) << true;
    QTest::newRow("over the spring change, too soon") << at(2024, 3, 31, 1, 57) << at(2024, 3, 31, 3, 1) << false;
    QTest::newRow("over the spring change") << at(2024, 3, 31, 1, 57) << at(2024, 3, 31, 3, 3) << true;
}

void TestScheduleRules::atTimeStart()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, target);
    QFETCH(bool, valid);
    QCOMPARE(IsAtTimeStartValid(target, now), valid);
}

void TestScheduleRules::remainingMinutes_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("target");
    QTest::addColumn<qint64>("minutes");

    const QDateTime now = noonAndHalfAMinute();
    // Begun minutes are dropped: 5 min 30 s counts as 5, and the 30 s in the current minute as 0.
    QTest::newRow("12:06 at 12:00:30") << now << at(2024, 5, 1, 12, 6) << qint64{5};
    QTest::newRow("12:00 to 12:05") << at(2024, 5, 1, 12, 0) << at(2024, 5, 1, 12, 5) << qint64{5};
    QTest::newRow("the current minute") << now << at(2024, 5, 1, 12, 0) << qint64{0};
    // Here the sign is dropped, unlike in the start check: 10 min 30 s in the past counts as 10.
    // The number alone cannot tell past from future.
    QTest::newRow("past target, counted either way") << now << at(2024, 5, 1, 11, 50) << qint64{10};
    QTest::newRow("a day ahead") << now << at(2024, 5, 2, 12, 0, 30) << qint64{1440};
    QTest::newRow("over the spring change") << at(2024, 3, 31, 1, 50) << at(2024, 3, 31, 3, 30) << qint64{40};
}

void TestScheduleRules::remainingMinutes()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, target);
    QFETCH(qint64, minutes);
    QCOMPARE(RemainingMinutes(target, now), minutes);
}

QTEST_GUILESS_MAIN(TestScheduleRules)
#include "tst_schedulerules.moc"
