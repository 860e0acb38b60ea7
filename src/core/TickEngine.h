#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace veltrano {

// The reminder options of the settings page, as its controls last set them.
struct TickOptions
{
    bool showAlways = false;
    bool reminder = false;
    std::optional<int> leadMinutes; // none while the lead spinner holds no number
    bool sound = false;
    bool screen = false;
    bool topmost = false;

    friend bool operator==(const TickOptions &, const TickOptions &) = default;
};

// The lead a spinner's text stands for: its number, or none while the text is not one (the
// user has emptied the spinner, or left a lone sign in it), which means no reminder.
std::optional<int> ReminderLeadFromText(const QString &text);

// The tray icon's hint: the way back to the window, and during a run the time left.
QString TrayHintText();
QString TrayHintText(const QString &remainingText);
// While a run waits for its condition: the way back and what it waits for.
QString TrayWaitingHintText(const QString &progressText);

// What one tick asks the window to do.
struct TickOutcome
{
    QString remainingText; // HH:MM:SS for the overlay and the tray hint
    QString hourText;      // countdown digits
    QString minuteText;
    QString secondText;
    QString clockText; // at-time: the current clock as yyyy-MM-dd HH:mm:ss
    bool showOverlay = false;
    bool playSound = false;
    bool flash = false;
    bool makeTopmost = false;
    bool fire = false;
    QString trayHint;
};

// A countdown tick: the run ends at deadlineBootMs on the boot clock. The display shows the
// remaining whole seconds, rounded up, so it reads the full duration at the start and
// 00:00:00 only when the deadline has come.
TickOutcome CountdownTick(qint64 deadlineBootMs, qint64 nowBootMs, const TickOptions &options);

// When the countdown display next changes: on the grid of whole seconds before the deadline,
// so that late ticks do not drift. Returns nowBootMs when the deadline has already come.
qint64 NextCountdownWakeBootMs(qint64 deadlineBootMs, qint64 nowBootMs);

// An at-time tick against target, the start of the target minute. Fires on the first tick
// at or after it, also when the target was passed unseen; the remaining time never counts up.
TickOutcome AtTimeTick(const QDateTime &target, const QDateTime &now, const TickOptions &options);

// The next whole second of the wall clock after now (milliseconds since the epoch), but
// never later than the target.
qint64 NextAtTimeWakeMs(const QDateTime &target, const QDateTime &now);

} // namespace veltrano
