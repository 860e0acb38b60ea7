#include "DateTimeText.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace veltrano;

namespace {

// Gives the milliseconds for fields that must form a valid date and time. Q_ASSERT is compiled out
// of release builds, so a row with invalid fields has to go through fromFields itself and not
// through this helper.
qint64 msOf(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    const auto value = DateTimeValue::fromFields(y, mo, d, h, mi, s, ms);
    Q_ASSERT(value);
    return value->ms;
}

} // namespace

class TestDateTimeText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void parse_data();
    void parse();
    void parseNeverFailsBadly();

    void dayNumberAndFraction();
    void fromFieldsRanges_data();
    void fromFieldsRanges();
    void qDateTimeRoundTrip();

    void formatPatterns_data();
    void formatPatterns();
    void formatTwoDigits_data();
    void formatTwoDigits();
    void formatSecondsHMS_data();
    void formatSecondsHMS();

    void wholeMinutesAndSeconds_data();
    void wholeMinutesAndSeconds();
};

void TestDateTimeText::initTestCase()
{
    // Digits must stay ASCII whatever the user's locale writes.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
}

void TestDateTimeText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<DateTimeParseFailure>("failure");
    QTest::addColumn<qint64>("expectedMs");

    const auto ok = [](const char *name, const QString &text, qint64 ms) {
        QTest::newRow(name) << text << DateTimeParseFailure::None << ms;
    };
    const auto bad = [](const char *name, const QString &text, DateTimeParseFailure kind) {
        QTest::newRow(name) << text << kind << qint64{0};
    };
    using F = DateTimeParseFailure;
    const qint64 at0830 = msOf(2024, 5, 1, 8, 30);

    // Field counts.
    ok("minute text", u"2024-05-01 08:30"_s, at0830);
    ok("with seconds", u"2024-05-01 08:30:45"_s, msOf(2024, 5, 1, 8, 30, 45));
    ok("four time fields: second 0", u"2024-05-01 08:30:45:10"_s, at0830);
    ok("fifth time field ignored unread", u"2024-05-01 08:30:xx:10"_s, at0830);
    ok("further date fields ignored", u"2024-05-01-99 08:30"_s, at0830);
    ok("further parts ignored", u"2024-05-01 08:30 and more"_s, at0830);
    ok("single digits", u"2024-5-1 8:30"_s, at0830);
    ok("explicit plus signs", u"+2024-+5-01 +8:30"_s, at0830);
    bad("empty text", QString(), F::MissingField);
    bad("blanks only", u"   "_s, F::MissingField);
    bad("date only", u"2024-05-01"_s, F::MissingField);
    bad("date and blanks", u"2024-05-01   "_s, F::MissingField);
    bad("one time field", u"2024-05-01 08"_s, F::MissingField);
    bad("two date fields", u"2024-05 08:30"_s, F::MissingField);
    bad("dot instead of colon", u"2024-05-01 08.30"_s, F::MissingField);
    bad("blanks around a separator split the parts", u"2024 - 05 - 01 08:30"_s, F::MissingField);
    bad("ideographic space is no separator", u"2024-05-01\u300008:30"_s, F::MissingField);

    // Blanks and control characters.
    ok("blanks before, between and after", u"   2024-05-01     08:30   "_s, at0830);
    ok("tab between", u"2024-05-01\t08:30"_s, at0830);
    ok("control characters around",
       u"\r\n\x01"
       "2024-05-01\x1f\x02 08:30\x1f"_s,
       at0830);
    bad("blank after a colon cuts the time short", u"2024-05-01 08: 30"_s, F::NotAnInteger);

    // Empty fields: a separator at the very end, or two in a row.
    bad("trailing colon adds an empty second", u"2024-05-01 08:30:"_s, F::NotAnInteger);
    bad("trailing dash adds an empty day", u"2024-05- 08:30"_s, F::NotAnInteger);
    bad("double dash", u"2024--05-01 08:30"_s, F::NotAnInteger);

    // Conversions.
    bad("decimal point in the hour", u"2024-05-01 08.30:00"_s, F::NotAnInteger);
    bad("letters", u"2024-May-01 08:30"_s, F::NotAnInteger);
    bad("lone sign", u"2024-05-01 +:30"_s, F::NotAnInteger);
    bad("double sign", u"2024-05-01 --8:30"_s, F::NotAnInteger);
    bad("hex is not decimal", u"2024-05-01 0x8:30"_s, F::NotAnInteger);
    bad("full-width digits", u"２０２４-05-01 08:30"_s, F::NotAnInteger);
    bad("quoted field read as plain text", u"\"2024\"-05-01 08:30"_s, F::NotAnInteger);
    bad("just past 32 bits", u"2147483648-01-01 00:00"_s, F::NotAnInteger);
    bad("huge number", u"2024-05-01 99999999999999999999999999999:30"_s, F::NotAnInteger);
    bad("huge negative", u"2024-05-01 -99999999999999999999999999999:30"_s, F::NotAnInteger);
    bad("largest 32-bit year", u"2147483647-01-01 00:00"_s, F::OutOfRange);
    bad("smallest 32-bit hour", u"2024-05-01 -2147483648:00"_s, F::OutOfRange);

    // Ranges.
    bad("all zero", u"0000-00-00 00:00:00"_s, F::OutOfRange);
    bad("30 February", u"2024-02-30 10:00"_s, F::OutOfRange);
    ok("29 February of a leap year", u"2024-02-29 10:00"_s, msOf(2024, 2, 29, 10, 0));
    bad("29 February of a common year", u"2023-02-29 10:00"_s, F::OutOfRange);
    bad("29 February 1900", u"1900-02-29 10:00"_s, F::OutOfRange);
    ok("29 February 2000", u"2000-02-29 10:00"_s, msOf(2000, 2, 29, 10, 0));
    bad("31 April", u"2024-04-31 10:00"_s, F::OutOfRange);
    bad("month 13", u"2024-13-01 10:00"_s, F::OutOfRange);
    bad("hour 24", u"2024-05-01 24:00"_s, F::OutOfRange);
    bad("minute 60", u"2024-05-01 23:60"_s, F::OutOfRange);
    bad("second 60", u"2024-05-01 23:59:60"_s, F::OutOfRange);
    bad("negative hour", u"2024-05-01 -1:00"_s, F::OutOfRange);
    bad("year 10000", u"10000-01-01 00:00"_s, F::OutOfRange);
    ok("first year", u"0001-01-01 00:00"_s, msOf(1, 1, 1, 0, 0));
    ok("last moment", u"9999-12-31 23:59:59"_s, msOf(9999, 12, 31, 23, 59, 59));

    // A NUL ends the text.
    ok("NUL after the minute", u"2024-05-01 08:30"_s + QChar(u'\0') + u":45"_s, at0830);
    bad("NUL before the time", u"2024-05-01"_s + QChar(u'\0') + u" 08:30"_s, F::MissingField);
    bad("NUL first", QChar(u'\0') + u"2024-05-01 08:30"_s, F::MissingField);
}

void TestDateTimeText::parse()
{
    QFETCH(QString, text);
    QFETCH(DateTimeParseFailure, failure);
    QFETCH(qint64, expectedMs);

    const DateTimeParseResult result = ParseDateTimeText(text);
    QCOMPARE(result.failure, failure);
    QCOMPARE(result.ok(), failure == DateTimeParseFailure::None);
    if (result.ok()) {
        // The value may be read only after ok(). The message goes with the failure: empty on
        // success, filled on every refusal.
        QCOMPARE(result.value->ms, expectedMs);
        QVERIFY(result.message.isEmpty());
    } else {
        QVERIFY(!result.message.isEmpty());
    }
}

// Texts mutated from a valid one with the characters that matter to the splitting and the
// conversion: the parser must answer every one of them, and whatever it accepts must survive
// formatting and parsing again.
void TestDateTimeText::parseNeverFailsBadly()
{
    const QString alphabet = u"0123456789-: \t\"+x\u4e2d"_s + QChar(u'\0');
    const QString valid = u"2024-05-01 08:30:45"_s;
    // The fixed seed gives the same texts in every run, so a failing one can be reproduced.
    QRandomGenerator random(20240501);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        QString text = valid;
        // bounded(4) yields 0 to 3, which makes one to four edits per text.
        const int edits = 1 + random.bounded(4);
        for (int e = 0; e < edits; ++e) {
            const QChar c = alphabet.at(random.bounded(static_cast<int>(alphabet.size())));
            // The position may equal the size: an insertion then appends and a removal does
            // nothing, but overwriting needs the check below.
            const auto at = static_cast<qsizetype>(random.bounded(static_cast<int>(text.size()) + 1));
            switch (random.bounded(3)) {
            case 0:
                text.insert(at, c);
                break;
            case 1:
                if (at < text.size())
                    text[at] = c;
                break;
            default:
                text.remove(at, 1);
                break;
            }
        }
        const DateTimeParseResult result = ParseDateTimeText(text);
        QCOMPARE(result.ok(), result.failure == DateTimeParseFailure::None);
        if (result.ok()) {
            ++accepted;
            // Written with seconds because a parsed text can carry them; a pattern without seconds
            // would lose them and the comparison would fail. Milliseconds cannot be lost, as the
            // parser reads none.
            const QString written = FormatDateTime(*result.value, DateTimePattern::DateTimeSecond);
            const DateTimeParseResult again = ParseDateTimeText(written);
            QVERIFY2(again.ok() && again.value == result.value, qPrintable(text));
        }
    }
    // Guards the test itself: if nearly every text were refused, the round trip above would hardly
    // be exercised. At least 1001 of the 20000 must be accepted.
    QVERIFY(accepted > 1000);
}

void TestDateTimeText::dayNumberAndFraction()
{
    const DateTimeValue may1 = *DateTimeValue::fromFields(2024, 5, 1, 8, 30, 0);
    QCOMPARE(may1.dayNumber(), 45413);
    QCOMPARE(may1.msOfDay(), 30'600'000);
    // QCOMPARE compares doubles with a relative tolerance of about 1e-12, which at this size is
    // roughly 4 ms, so this line does not prove exactness to the millisecond.
    QCOMPARE(may1.toDouble(), 45413.354166666664);

    QCOMPARE(DateTimeValue::fromFields(1899, 12, 30, 0, 0, 0)->ms, 0);
    // 1 January 1900 is day 2; 31 days of January and 28 of February lead to 61. Counting a 29
    // February 1900 would give 62.
    QCOMPARE(DateTimeValue::fromFields(1900, 3, 1, 0, 0, 0)->dayNumber(), 61);

    // Before day 0 the day rounds down and the time of day stays positive.
    const DateTimeValue before = *DateTimeValue::fromFields(1899, 12, 29, 18, 0, 0);
    QCOMPARE(before.dayNumber(), -1);
    QCOMPARE(before.msOfDay(), 18 * 3'600'000);
    QCOMPARE(FormatDateTime(before, DateTimePattern::DateTimeSecond), u"1899-12-29 18:00:00"_s);
}

void TestDateTimeText::fromFieldsRanges_data()
{
    // The order is year, month, day, hour, minute, second, millisecond. Each row needs all seven,
    // because the test indexes up to fields[6].
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<bool>("valid");

    QTest::newRow("ordinary") << QList<int>{2024, 5, 1, 8, 30, 15, 999} << true;
    QTest::newRow("millisecond 1000") << QList<int>{2024, 5, 1, 8, 30, 15, 1000} << false;
    QTest::newRow("negative millisecond") << QList<int>{2024, 5, 1, 8, 30, 15, -1} << false;
    QTest::newRow("year 0") << QList<int>{0, 1, 1, 0, 0, 0, 0} << false;
    QTest::newRow("day 0") << QList<int>{2024, 5, 0, 0, 0, 0, 0} << false;
    QTest::newRow("month 0") << QList<int>{2024, 0, 1, 0, 0, 0, 0} << false;
    QTest::newRow("31 December 9999") << QList<int>{9999, 12, 31, 23, 59, 59, 999} << true;
}

void TestDateTimeText::fromFieldsRanges()
{
    QFETCH(QList<int>, fields);
    QFETCH(bool, valid);
    const auto value =
        DateTimeValue::fromFields(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]);
    QCOMPARE(value.has_value(), valid);
}

void TestDateTimeText::qDateTimeRoundTrip()
{
    // Without a zone argument a QDateTime is in local time, so its fields are the ones
    // fromQDateTime is expected to take.
    const QDateTime local(QDate(2024, 5, 1), QTime(8, 30, 15, 250));
    const auto value = DateTimeValue::fromQDateTime(local);
    QVERIFY(value);
    QCOMPARE(value->ms, msOf(2024, 5, 1, 8, 30, 15, 250));
    QCOMPARE(value->toQDateTime(), local);

    // The local fields are taken, whatever zone the QDateTime was given in.
    const auto fromUtc = DateTimeValue::fromQDateTime(local.toUTC());
    // In a zone other than UTC the fields of the UTC value differ from 08:30:15.250, so equality
    // holds only if they are converted back to local time first.
    QCOMPARE(fromUtc, value);
}

void TestDateTimeText::formatPatterns_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<DateTimePattern>("pattern");
    QTest::addColumn<QString>("expected");

    const qint64 example = msOf(2024, 5, 1, 8, 30, 15);
    QTest::newRow("date") << example << DateTimePattern::Date << u"2024-05-01"_s;
    QTest::newRow("hour and minute") << example << DateTimePattern::HourMinute << u"08:30"_s;
    QTest::newRow("minute text") << example << DateTimePattern::DateHourMinute << u"2024-05-01 08:30"_s;
    QTest::newRow("with seconds") << example << DateTimePattern::DateTimeSecond << u"2024-05-01 08:30:15"_s;

    const qint64 lastMs = msOf(2024, 5, 1, 8, 30, 59, 999);
    QTest::newRow("seconds not rounded into minutes") << lastMs << DateTimePattern::HourMinute << u"08:30"_s;
    QTest::newRow("milliseconds not rounded into seconds")
        << lastMs << DateTimePattern::DateTimeSecond << u"2024-05-01 08:30:59"_s;
    QTest::newRow("end of day") << msOf(2024, 12, 31, 23, 59, 59, 999) << DateTimePattern::DateTimeSecond
                                << u"2024-12-31 23:59:59"_s;
    QTest::newRow("midnight") << msOf(2024, 5, 2, 0, 0) << DateTimePattern::DateHourMinute << u"2024-05-02 00:00"_s;
    QTest::newRow("afternoon on 24 hours") << msOf(2024, 5, 1, 17, 5) << DateTimePattern::HourMinute << u"17:05"_s;
    QTest::newRow("year padded to four digits")
        << msOf(5, 1, 2, 3, 4) << DateTimePattern::DateTimeSecond << u"0005-01-02 03:04:00"_s;
}

void TestDateTimeText::formatPatterns()
{
    QFETCH(qint64, ms);
    QFETCH(DateTimePattern, pattern);
    QFETCH(QString, expected);

    const DateTimeValue value{ms};
    QCOMPARE(FormatDateTime(value, pattern), expected);
    // The QDateTime overload must write the same text as the one for DateTimeValue, including for
    // year 5.
    QCOMPARE(FormatDateTime(value.toQDateTime(), pattern), expected);
}

void TestDateTimeText::formatTwoDigits_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0") << qint64{0} << u"00"_s;
    QTest::newRow("5") << qint64{5} << u"05"_s;
    QTest::newRow("60") << qint64{60} << u"60"_s;
    QTest::newRow("123") << qint64{123} << u"123"_s;
    // The sign does not count towards the two digits, so -5 is padded to -05 and not left as -5.
    QTest::newRow("-5") << qint64{-5} << u"-05"_s;
    QTest::newRow("-123") << qint64{-123} << u"-123"_s;
    // The magnitude of this value does not fit in a qint64, so simply negating it before writing
    // the digits would overflow.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << u"-9223372036854775808"_s;
}

void TestDateTimeText::formatTwoDigits()
{
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatTwoDigits(value), expected);
}

void TestDateTimeText::formatSecondsHMS_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0") << qint64{0} << u"00:00:00"_s;
    QTest::newRow("1") << qint64{1} << u"00:00:01"_s;
    QTest::newRow("60") << qint64{60} << u"00:01:00"_s;
    QTest::newRow("3600") << qint64{3600} << u"01:00:00"_s;
    QTest::newRow("3661") << qint64{3661} << u"01:01:01"_s;
    QTest::newRow("86399") << qint64{86399} << u"23:59:59"_s;
    QTest::newRow("86400") << qint64{86400} << u"24:00:00"_s;
    // Hours are not wrapped into days: 90000 / 3600 is 25. They grow to three digits when needed,
    // as 360000 seconds show.
    QTest::newRow("90000") << qint64{90000} << u"25:00:00"_s;
    QTest::newRow("360000") << qint64{360000} << u"100:00:00"_s;
}

void TestDateTimeText::formatSecondsHMS()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(FormatSecondsHMS(seconds), expected);
}

void TestDateTimeText::wholeMinutesAndSeconds_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<qint64>("seconds");

    const qint64 at0830 = msOf(2024, 5, 1, 8, 30);
    QTest::newRow("12:00 to 12:05") << msOf(2024, 5, 1, 12, 0) << msOf(2024, 5, 1, 12, 5) << qint64{5} << qint64{300};
    QTest::newRow("08:30 to 08:35") << at0830 << msOf(2024, 5, 1, 8, 35) << qint64{5} << qint64{300};
    QTest::newRow("a millisecond short") << at0830 << msOf(2024, 5, 1, 8, 34, 59, 999) << qint64{4} << qint64{299};
    QTest::newRow("a millisecond over") << at0830 << msOf(2024, 5, 1, 8, 35, 0, 1) << qint64{5} << qint64{300};
    QTest::newRow("equal") << at0830 << at0830 << qint64{0} << qint64{0};
    QTest::newRow("59.5 seconds") << at0830 << msOf(2024, 5, 1, 8, 30, 59, 500) << qint64{0} << qint64{59};
    QTest::newRow("across midnight") << msOf(2024, 4, 30, 23, 58) << msOf(2024, 5, 1, 0, 3) << qint64{5} << qint64{300};
    QTest::newRow("across a leap day") << msOf(2024, 2, 28, 12, 0) << msOf(2024, 3, 1, 12, 0) << qint64{2880}
                                       << qint64{172800};
    QTest::newRow("whole range") << msOf(1, 1, 1, 0, 0) << msOf(9999, 12, 31, 23, 59, 59, 999) << qint64{5'258'964'959}
                                 << qint64{315'537'897'599};
}

void TestDateTimeText::wholeMinutesAndSeconds()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, minutes);
    QFETCH(qint64, seconds);

    QCOMPARE(WholeMinutesBetween(DateTimeValue{a}, DateTimeValue{b}), minutes);
    // Swapping the ends must change nothing: the result is a distance without sign.
    QCOMPARE(WholeMinutesBetween(DateTimeValue{b}, DateTimeValue{a}), minutes);
    QCOMPARE(WholeSecondsBetween(DateTimeValue{a}, DateTimeValue{b}), seconds);
    QCOMPARE(WholeSecondsBetween(DateTimeValue{b}, DateTimeValue{a}), seconds);
}

QTEST_GUILESS_MAIN(TestDateTimeText)
#include "tst_datetimetext.moc"
