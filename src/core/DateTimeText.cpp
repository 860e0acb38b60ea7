/*
 * Turns moments into text and back without rounding them. A moment is a count of whole
 * milliseconds on the local calendar; dayNumber and msOfDay split it, and fieldsOf makes of the
 * two parts the numbers that formatFields prints. Reading goes the other way: splitFields cuts the
 * text, ParseDecimalInt reads the pieces, and fromFields has the last word on whether they name a
 * real date and time. Failures come back as values, either an empty optional or a result with a
 * kind and a message. Nothing here keeps state between calls.
 */
#include "DateTimeText.h"

#include <QStringList>
#include <QStringView>

#include <array>
#include <limits>

using namespace Qt::StringLiterals;

namespace veltrano {
namespace {

// Julian day of 1899-12-30, day 0 of DateTimeValue.
constexpr qint64 DayZeroJulian = 2415019;
constexpr int MaxQuotedFieldLength = 32;

struct Fields
{
    qint64 year = 0;
    qint64 month = 0;
    qint64 day = 0;
    qint64 hour = 0;
    qint64 minute = 0;
    qint64 second = 0;
};

void appendPadded(QString &out, qint64 value, int width)
{
    const bool negative = value < 0;
    // Through unsigned arithmetic so that the smallest qint64 has a magnitude too.
    const quint64 magnitude = negative ? quint64{0} - static_cast<quint64>(value) : static_cast<quint64>(value);
    const QString digits = QString::number(magnitude);
    if (negative)
        out += u'-';
    // The sign does not count toward the width: -5 at width 2 becomes "-05", and 123 stays "123".
    for (qsizetype i = digits.size(); i < width; ++i)
        out += u'0';
    out += digits;
}

Fields fieldsOf(DateTimeValue value)
{
    const QDate date = QDate::fromJulianDay(value.dayNumber() + DayZeroJulian);
    const qint64 ofDay = value.msOfDay();
    // Integer division drops what lies below each unit: 30,615,000 ms gives 8 hours, 510 whole
    // minutes % 60 = 30 and 30,615 whole seconds % 60 = 15, that is 08:30:15.
    return {
        date.year(), date.month(), date.day(), ofDay / 3'600'000, ofDay / MsPerMinute % 60, ofDay / MsPerSecond % 60};
}

QString formatFields(const Fields &f, DateTimePattern pattern)
{
    QString out;
    const bool withDate = pattern != DateTimePattern::HourMinute;
    const bool withTime = pattern != DateTimePattern::Date;
    if (withDate) {
        appendPadded(out, f.year, 4);
        out += u'-';
        appendPadded(out, f.month, 2);
        out += u'-';
        appendPadded(out, f.day, 2);
    }
    if (withDate && withTime)
        out += u' ';
    if (withTime) {
        appendPadded(out, f.hour, 2);
        out += u':';
        appendPadded(out, f.minute, 2);
    }
    if (pattern == DateTimePattern::DateTimeSecond) {
        out += u':';
        appendPadded(out, f.second, 2);
    }
    return out;
}

bool isBlankOrControl(QChar c)
{
    // Code 0 passes this test too, but splitFields cuts the text at the first NUL before it asks.
    return c.unicode() <= 32;
}

// Splits the schedule texts into fields. Blanks and control characters (codes 1..32) before
// a field are skipped and also end a field; after a field they are skipped, then one
// separator is consumed with any of them that follow it. A separator that is the very last
// character adds an empty field. A NUL ends the text, as in the C strings these texts once were.
QStringList splitFields(QStringView text, QChar separator)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text = text.first(nul);

    QStringList fields;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlankOrControl(text[i]))
        ++i;
    // Each pass consumes a field, a separator or both, so the loop ends. "2024--1" split at '-'
    // gives "2024", "" and "1". With ' ' as the separator a run of blanks counts as one, because
    // the skip after the field has already consumed it.
    while (i < n) {
        const qsizetype start = i;
        while (i < n && !isBlankOrControl(text[i]) && text[i] != separator)
            ++i;
        fields.append(text.sliced(start, i - start).toString());
        while (i < n && isBlankOrControl(text[i]))
            ++i;
        if (i < n && text[i] == separator) {
            // Without this the loop would end and "8:" would give one field instead of "8" and an
            // empty one.
            if (i + 1 == n)
                fields.append(QString());
            ++i;
            while (i < n && isBlankOrControl(text[i]))
                ++i;
        }
    }
    return fields;
}

DateTimeParseResult failure(DateTimeParseFailure kind, QString message)
{
    DateTimeParseResult result;
    result.failure = kind;
    result.message = std::move(message);
    return result;
}

QString quotedForMessage(const QString &field)
{
    if (field.size() <= MaxQuotedFieldLength)
        return u'\'' + field + u'\'';
    return u'\'' + field.left(MaxQuotedFieldLength) + u"...'"_s;
}

quint64 distance(qint64 a, qint64 b)
{
    // Unsigned wrap-around gives the exact distance for any two qint64 values.
    return a >= b ? static_cast<quint64>(a) - static_cast<quint64>(b)
                  : static_cast<quint64>(b) - static_cast<quint64>(a);
}

} // namespace

qint64 DateTimeValue::dayNumber() const
{
    // Division truncates toward zero, so a moment before day 0 needs one day less: -1 ms gives 0,
    // then -1, and msOfDay() gives 86,399,999. The two must round alike, or day * MsPerDay + rest
    // would not give ms back.
    qint64 day = ms / MsPerDay;
    if (ms % MsPerDay < 0)
        --day;
    return day;
}

qint64 DateTimeValue::msOfDay() const
{
    const qint64 rest = ms % MsPerDay;
    return rest < 0 ? rest + MsPerDay : rest;
}

double DateTimeValue::toDouble() const
{
    // The time of day counts forward even before day 0: six hours before it is day -1 plus 0.75,
    // that is -0.25.
    return static_cast<double>(dayNumber()) + static_cast<double>(msOfDay()) / static_cast<double>(MsPerDay);
}

std::optional<DateTimeValue> DateTimeValue::fromFields(int year, int month, int day, int hour, int minute, int second,
                                                       int msec)
{
    // QDate accepts years outside 1..9999, so that range is tested separately.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return std::nullopt;
    const qint64 days = QDate(year, month, day).toJulianDay() - DayZeroJulian;
    // The largest result, for 23:59:59.999, is 86,399,999, one below MsPerDay, so the time cannot
    // spill into the next day.
    const qint64 ofDay = ((qint64{hour} * 60 + minute) * 60 + second) * MsPerSecond + msec;
    return DateTimeValue{days * MsPerDay + ofDay};
}

std::optional<DateTimeValue> DateTimeValue::fromQDateTime(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // A null QDateTime has year 0 here and is refused by the range check.
    return fromFields(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec());
}

QDateTime DateTimeValue::toQDateTime() const
{
    const QDate date = QDate::fromJulianDay(dayNumber() + DayZeroJulian);
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(msOfDay()));
    return QDateTime(date, time);
}

QString FormatDateTime(DateTimeValue value, DateTimePattern pattern)
{
    return formatFields(fieldsOf(value), pattern);
}

QString FormatDateTime(const QDateTime &dateTime, DateTimePattern pattern)
{
    const QDateTime local = dateTime.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // The fields are printed directly, without a DateTimeValue, so the year limit of fromFields
    // does not apply.
    return formatFields({date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()}, pattern);
}

QString FormatTwoDigits(qint64 value)
{
    QString out;
    appendPadded(out, value, 2);
    return out;
}

std::optional<qint32> ParseDecimalInt(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // One more than the largest qint32: the smallest one, -2147483648, needs the magnitude
    // 2147483648. The same digits without a minus are refused after the loop.
    constexpr qint64 limit = qint64{std::numeric_limits<qint32>::max()} + 1;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        // Tested at each digit, so a long run of digits ends here before magnitude can overflow.
        // Leading zeros do no harm.
        if (magnitude > limit)
            return std::nullopt;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

DateTimeParseResult ParseDateTimeText(const QString &text)
{
    // Parts after the second are ignored, and so are date fields after the third.
    const QStringList parts = splitFields(text, u' ');
    if (parts.size() < 2)
        return failure(DateTimeParseFailure::MissingField, u"Missing date or time"_s);
    const QStringList dateFields = splitFields(parts.at(0), u'-');
    if (dateFields.size() < 3)
        return failure(DateTimeParseFailure::MissingField, u"Missing year, month or day"_s);
    const QStringList timeFields = splitFields(parts.at(1), u':');
    if (timeFields.size() < 2)
        return failure(DateTimeParseFailure::MissingField, u"Missing hour or minute"_s);

    // Seconds only when the time has exactly three fields; two, or four and more, mean 0.
    const QString secondText = timeFields.size() == 3 ? timeFields.at(2) : u"0"_s;
    const std::array<QString, 6> texts{dateFields.at(0), dateFields.at(1), dateFields.at(2),
                                       timeFields.at(0), timeFields.at(1), secondText};
    std::array<qint32, 6> numbers{};
    // An empty field left by a trailing separator fails here: "08:30:" has three time fields, the
    // last one empty, and is reported as not an integer.
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const std::optional<qint32> number = ParseDecimalInt(texts[k]);
        if (!number)
            return failure(DateTimeParseFailure::NotAnInteger,
                           quotedForMessage(texts[k]) + u" is not a valid integer"_s);
        numbers[k] = *number;
    }

    DateTimeParseResult result;
    // The order of texts is the order of fromFields' parameters. 2023-02-29 passes the integer
    // reading and is refused here.
    result.value = DateTimeValue::fromFields(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5], 0);
    if (!result.value)
        return failure(DateTimeParseFailure::OutOfRange, u"Invalid date or time"_s);
    return result;
}

QString FormatSecondsHMS(qint64 seconds)
{
    // 90061 gives 25 hours, 1 minute and 1 second, "25:01:01". Expects seconds >= 0, since a
    // negative number would carry its sign into the parts.
    const qint64 hours = seconds / 3600;
    seconds -= hours * 3600;
    const qint64 minutes = seconds / 60;
    seconds -= minutes * 60;
    QString out;
    appendPadded(out, hours, 2);
    out += u':';
    appendPadded(out, minutes, 2);
    out += u':';
    appendPadded(out, seconds, 2);
    return out;
}

qint64 WholeMinutesBetweenMs(qint64 a, qint64 b)
{
    // The distance may need all 64 unsigned bits, so the division comes before the cast; the
    // quotient fits a qint64. 59,999 ms are 0 minutes.
    return static_cast<qint64>(distance(a, b) / static_cast<quint64>(MsPerMinute));
}

qint64 WholeSecondsBetweenMs(qint64 a, qint64 b)
{
    return static_cast<qint64>(distance(a, b) / static_cast<quint64>(MsPerSecond));
}

qint64 WholeMinutesBetween(DateTimeValue a, DateTimeValue b)
{
    return WholeMinutesBetweenMs(a.ms, b.ms);
}

qint64 WholeSecondsBetween(DateTimeValue a, DateTimeValue b)
{
    return WholeSecondsBetweenMs(a.ms, b.ms);
}

qint64 SecondsLeftRoundedUp(qint64 ms)
{
    // 1 ms and 1000 ms both give 1, and 1001 ms gives 2. Adding the extra second after the
    // division avoids the overflow that ms + 999 would risk near the top of the range.
    return ms <= 0 ? 0 : ms / MsPerSecond + (ms % MsPerSecond != 0 ? 1 : 0);
}

} // namespace veltrano
