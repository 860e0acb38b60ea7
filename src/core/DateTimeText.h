#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace veltrano {

inline constexpr qint64 MsPerSecond = 1000;
inline constexpr qint64 MsPerMinute = 60 * MsPerSecond;
inline constexpr qint64 MsPerDay = 24 * 60 * MsPerMinute;

// A moment as the schedule texts see it: local date and time fields, held as whole
// milliseconds since 1899-12-30 00:00 so that no arithmetic on it is ever rounded.
struct DateTimeValue
{
    qint64 ms = 0;

    // Days since 1899-12-30 (rounded down for moments before it).
    qint64 dayNumber() const;
    // Milliseconds since midnight of dayNumber(), 0 .. MsPerDay - 1.
    qint64 msOfDay() const;
    // The day number plus the time of day as a fraction of a day.
    double toDouble() const;

    // Fails when a field is out of range: year 1..9999, month 1..12, day within the month
    // (Gregorian leap years), hour 0..23, minute 0..59, second 0..59, msec 0..999.
    static std::optional<DateTimeValue> fromFields(int year, int month, int day, int hour, int minute, int second,
                                                   int msec = 0);
    // The local date and time fields of dateTime; fails outside years 1..9999.
    static std::optional<DateTimeValue> fromQDateTime(const QDateTime &dateTime);
    // The same fields as a local QDateTime.
    QDateTime toQDateTime() const;

    friend auto operator<=>(const DateTimeValue &, const DateTimeValue &) = default;
};

enum class DateTimePattern {
    Date,           // yyyy-MM-dd
    HourMinute,     // HH:mm
    DateHourMinute, // yyyy-MM-dd HH:mm
    DateTimeSecond, // yyyy-MM-dd HH:mm:ss
};

// ASCII digits whatever the locale; seconds and milliseconds are dropped, never rounded.
QString FormatDateTime(DateTimeValue value, DateTimePattern pattern);
// Uses the local date and time fields of dateTime.
QString FormatDateTime(const QDateTime &dateTime, DateTimePattern pattern);

// value with at least two digits, zero-padded, as printf's "%.2d" ("05", "123", "-05").
QString FormatTwoDigits(qint64 value);

// A decimal integer that fits 32 bits: an optional sign and ASCII digits, nothing else.
std::optional<qint32> ParseDecimalInt(const QString &text);

enum class DateTimeParseFailure {
    None,
    MissingField, // fewer than two parts, three date fields or two time fields
    NotAnInteger, // a field is not a 32-bit decimal integer
    OutOfRange,   // the fields name no valid date and time
};

struct DateTimeParseResult
{
    std::optional<DateTimeValue> value;
    DateTimeParseFailure failure = DateTimeParseFailure::None;
    QString message; // short English description of the failure, empty on success

    bool ok() const { return value.has_value(); }
};

// Reads "date time" texts such as "2024-05-01 08:30" or "2024-5-1  8:30:15". Never throws.
DateTimeParseResult ParseDateTimeText(const QString &text);

// s seconds as hours:minutes:seconds, each at least two digits; hours are not capped.
QString FormatSecondsHMS(qint64 seconds);

// Whole minutes and whole seconds between two values, exact and symmetric.
qint64 WholeMinutesBetween(DateTimeValue a, DateTimeValue b);
qint64 WholeSecondsBetween(DateTimeValue a, DateTimeValue b);

// What is left of ms milliseconds in whole seconds, rounded up, as the countdown shows it: the
// full length at the start, 0 only once nothing is left (and for a negative ms).
qint64 SecondsLeftRoundedUp(qint64 ms);

// The same on two instants given in milliseconds since the epoch.
qint64 WholeMinutesBetweenMs(qint64 a, qint64 b);
qint64 WholeSecondsBetweenMs(qint64 a, qint64 b);

} // namespace veltrano
