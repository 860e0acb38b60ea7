#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "RunCondition.h"

#include <optional>

namespace veltrano {

// The requests that a later launch (or a script) sends to the copy of the program already
// running in the session, and its answers. On D-Bus they are the methods of one interface;
// over the local socket on Windows they travel as length-prefixed JSON frames encoded here.
inline constexpr auto InstanceObjectPath = "/org/veltrano/Veltrano";
inline constexpr auto InstanceInterface = "org.veltrano.Veltrano1";
inline constexpr int InstanceProtocolVersion = 1;

// The status of every answer, on every channel, and the later launch's exit status: 0 done,
// 1 nothing to do (ResidentQueryUnanswered), 2 refused (CommandLineRefused), and this one: the
// copy is quitting and applied nothing; the launch waits and becomes the session's copy.
inline constexpr int ResidentQuitting = 75;
// The most a request may carry: arguments, and their bytes (as the socket's frame).
inline constexpr qsizetype MaxRequestArguments = 64;

enum class InstanceCall {
    Show,   // bring the window to the front
    Apply,  // apply these command-line arguments as if started with them
    Status, // what is scheduled
    Cancel, // stop the run
    // Newer calls: an older copy knows none of them.
    Postpone,  // move the run's deadline later by minutes
    Snooze,    // silence the ringing alarm; it rings again after minutes
    StartWhen, // start a run on a condition
};

// StartWhen's arguments as the caller gave them: an action (a text of the window's list or its
// English name; empty: the list's choice), a condition's key (ConditionKey) and its parameters
// (StartWhenParameters.h). The running copy judges them.
struct ConditionStart
{
    QString action;
    QString condition;
    QVariantMap parameters;

    friend bool operator==(const ConditionStart &, const ConditionStart &) = default;
};

struct InstanceRequest
{
    InstanceCall call = InstanceCall::Show;
    QStringList arguments; // Apply only, without the program's name
    // Show and Apply: the launcher's startup notification id or activation token, if the
    // later launch had one, so that the running copy may take the focus in the user's name.
    QString activation = {};
    uint minutes = 0;          // Postpone and Snooze only
    ConditionStart start = {}; // StartWhen only

    friend bool operator==(const InstanceRequest &, const InstanceRequest &) = default;
};

// The running copy's verdict: the exit status for the caller and a text for it (a refusal,
// or a warning beside 0). Status answers carry the schedule as well.
struct InstanceAnswer
{
    int status = 0;
    QString message;
    QVariantMap schedule;

    friend bool operator==(const InstanceAnswer &, const InstanceAnswer &) = default;
};

// What is scheduled, as Status() reports it.
struct ScheduleStatus
{
    bool running = false;
    QString action;        // the text of the window's list, such as 关机
    bool countdown = true; // false: an at-time
    qint64 secondsLeft = 0;
    QDateTime firesAt;
    // The alarm a run started rings until someone stops it.
    bool alarmRinging = false;
    QDateTime ringingSince;
    // A snoozed alarm rings again at ringsAgainAt, snoozeSecondsLeft from now.
    bool alarmSnoozed = false;
    QDateTime ringsAgainAt = {};
    qint64 snoozeSecondsLeft = 0;
    // A run on a condition: its kind and what it names; while it waits (waiting) its progress
    // text, and no firing moment (hasDeadline false) but in its latest moment's last minute.
    ConditionKind condition = ConditionKind::None;
    QString conditionTarget = {};
    bool waiting = false;
    QString progress = {};
    QDateTime latest = {};
    bool hasDeadline = true;

    friend bool operator==(const ScheduleStatus &, const ScheduleStatus &) = default;
};

// Keys of Status()'s dictionary: running (b), action (s), schedule (s: "countdown", "at-time" or
// "condition"), remaining (s, HH:MM:SS), remainingSeconds (x), firesAt (s, local
// "yyyy-MM-dd HH:mm:ss"); on a condition also condition (s, ConditionKey), target (s), waiting
// (b), progress (s, while waiting) and latest (s, when set), and no remaining, remainingSeconds
// or firesAt while it waits, but in the latest moment's last minute; while the alarm rings also alarm (b) and ringingSince (s, local
// "yyyy-MM-dd HH:mm:ss"); while the alarm is snoozed also alarmSnoozed (b), ringsAgainAt (s, local
// "yyyy-MM-dd HH:mm:ss") and ringsAgainInSeconds (x). Only "running" when nothing runs or rings.
QVariantMap ScheduleToMap(const ScheduleStatus &status);
// Reads a dictionary from any source; anything missing or of the wrong kind reads as
// "nothing runs".
ScheduleStatus ScheduleFromMap(const QVariantMap &map);
// The lines --status prints.
QString ScheduleText(const ScheduleStatus &status);

// The largest frame either side accepts: a request's arguments or an answer's text.
inline constexpr qsizetype MaxFrameBytes = 64 * 1024;

// Whether a request stays within what a copy takes (MaxRequestArguments, MaxFrameBytes in all);
// anything larger is refused without being read further.
bool IsRequestWithinBounds(const InstanceRequest &request);
// The refusal of a request beyond those bounds.
InstanceAnswer OversizedRequestAnswer();
// What a copy on its way out answers to every request (ResidentQuitting).
InstanceAnswer QuittingAnswer();
// What a copy answers over the socket to a frame it cannot read: an older copy's answer to a
// call newer than it.
InstanceAnswer UnreadableRequestAnswer();
// A call that copies of an earlier version do not know, and what the launch then tells.
bool IsNewerCall(InstanceCall call);
// Postpone and Snooze: the calls that carry minutes.
bool TakesMinutes(InstanceCall call);
InstanceAnswer OlderCopyAnswer(InstanceCall call);

// An answer's text as a terminal may print it: control characters (escape sequences
// included) are dropped, but for line feeds and tabs.
QString PrintableAnswerText(const QString &text);

// A request or an answer as one frame: 4 bytes of length (big-endian), then UTF-8 JSON.
QByteArray EncodeRequest(const InstanceRequest &request);
QByteArray EncodeAnswer(const InstanceAnswer &answer);
// Read one frame's payload (without its length); nothing for anything malformed.
std::optional<InstanceRequest> DecodeRequest(const QByteArray &payload);
std::optional<InstanceAnswer> DecodeAnswer(const QByteArray &payload);

// Cuts frames out of the bytes a channel delivers, in whatever pieces they come.
class FrameReader
{
public:
    void append(const QByteArray &bytes);
    // The next whole frame's payload, if one has arrived.
    std::optional<QByteArray> next();
    // A length beyond MaxFrameBytes: the peer is not speaking this protocol.
    bool failed() const { return m_failed; }

private:
    QByteArray m_buffer;
    bool m_failed = false;
};

} // namespace veltrano
