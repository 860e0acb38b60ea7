/*
 * Carries calls and answers between two copies of the program as length-prefixed JSON, and turns
 * the schedule's state into a map and into readable text. A sender encodes a request or an answer,
 * which frame puts behind four length bytes; the receiver feeds raw bytes to FrameReader, takes
 * payloads out one at a time and decodes them. Both decoders go through versionedObject first and
 * give an empty optional for a payload they refuse. ScheduleToMap and ScheduleFromMap must agree
 * on the keys and on when they are left out, since a missing key carries meaning. FrameReader
 * alone keeps state between calls.
 */
#include "InstanceProtocol.h"

#include "ActionCatalogue.h"
#include "CommandLine.h"
#include "ConditionRules.h"
#include "DateTimeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <array>
#include <limits>

namespace veltrano {
namespace {

// Whole seconds without a zone, so a moment loses its milliseconds on its way through a map.
// Writing and reading share this format; changing it changes what another copy can read.
constexpr auto FireMomentFormat = "yyyy-MM-dd HH:mm:ss";

struct CallName
{
    InstanceCall call;
    const char *name;
};

// Part of the wire format. EncodeRequest and DecodeRequest both search this table; a call without
// an entry would be sent with no "call" key and refused by the decoder.
constexpr std::array<CallName, 6> CallNames{{
    {InstanceCall::Show, "Show"},
    {InstanceCall::Apply, "Apply"},
    {InstanceCall::Status, "Status"},
    {InstanceCall::Cancel, "Cancel"},
    {InstanceCall::Postpone, "Postpone"},
    {InstanceCall::Snooze, "Snooze"},
}};

QByteArray frame(const QJsonObject &object)
{
    const QByteArray payload = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray bytes(4, '\0');
    // The length counts the payload without these four bytes, most significant byte first: 300
    // bytes give 00 00 01 2C.
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), bytes.data());
    return bytes + payload;
}

// The payload's object when it is one and speaks this protocol's version.
std::optional<QJsonObject> versionedObject(const QByteArray &payload)
{
    if (payload.size() > MaxFrameBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject object = document.object();
    // A missing, non-numeric or fractional version reads as -1 rather than as the 0 that toInt
    // gives by default.
    if (object.value(QStringLiteral("version")).toInt(-1) != InstanceProtocolVersion)
        return std::nullopt;
    return object;
}

} // namespace

QVariantMap ScheduleToMap(const ScheduleStatus &status)
{
    QVariantMap map{{QStringLiteral("running"), status.running}};
    // The alarm's keys come before the check of running, because an alarm can ring or be snoozed
    // while no run is scheduled.
    if (status.alarmRinging) {
        map.insert(QStringLiteral("alarm"), true);
        map.insert(QStringLiteral("ringingSince"), status.ringingSince.toString(QLatin1String(FireMomentFormat)));
    }
    if (status.alarmSnoozed) {
        map.insert(QStringLiteral("alarmSnoozed"), true);
        map.insert(QStringLiteral("ringsAgainAt"), status.ringsAgainAt.toString(QLatin1String(FireMomentFormat)));
        map.insert(QStringLiteral("ringsAgainInSeconds"), status.snoozeSecondsLeft);
    }
    if (!status.running)
        return map;
    map.insert(QStringLiteral("action"), status.action);
    if (status.condition != ConditionKind::None) {
        map.insert(QStringLiteral("schedule"), QStringLiteral("condition"));
        map.insert(QStringLiteral("condition"), ConditionKey(status.condition));
        map.insert(QStringLiteral("target"), status.conditionTarget);
        map.insert(QStringLiteral("waiting"), status.waiting);
        if (status.waiting)
            map.insert(QStringLiteral("progress"), status.progress);
        if (status.latest.isValid())
            map.insert(QStringLiteral("latest"), status.latest.toString(QLatin1String(FireMomentFormat)));
        // The absence of "firesAt" is how ScheduleFromMap learns that a condition has no deadline,
        // so it must not be inserted here as an empty text.
        if (!status.hasDeadline)
            return map;
    } else {
        map.insert(QStringLiteral("schedule"),
                   status.countdown ? QStringLiteral("countdown") : QStringLiteral("at-time"));
    }
    // The text is clamped at zero, the number is not: -3 seconds gives "00:00:00" and -3.
    // ScheduleFromMap clamps the number when it reads it.
    map.insert(QStringLiteral("remaining"), FormatSecondsHMS(qMax<qint64>(status.secondsLeft, 0)));
    map.insert(QStringLiteral("remainingSeconds"), status.secondsLeft);
    map.insert(QStringLiteral("firesAt"), status.firesAt.toString(QLatin1String(FireMomentFormat)));
    return map;
}

ScheduleStatus ScheduleFromMap(const QVariantMap &map)
{
    ScheduleStatus status;
    const QVariant alarm = map.value(QStringLiteral("alarm"));
    // The type is checked as well, because QVariant would turn a text such as "yes" into true.
    if (alarm.typeId() == QMetaType::Bool && alarm.toBool()) {
        status.alarmRinging = true;
        status.ringingSince = QDateTime::fromString(map.value(QStringLiteral("ringingSince")).toString(),
                                                    QLatin1String(FireMomentFormat));
    }
    const QVariant snoozed = map.value(QStringLiteral("alarmSnoozed"));
    if (snoozed.typeId() == QMetaType::Bool && snoozed.toBool()) {
        status.alarmSnoozed = true;
        status.ringsAgainAt = QDateTime::fromString(map.value(QStringLiteral("ringsAgainAt")).toString(),
                                                    QLatin1String(FireMomentFormat));
        status.snoozeSecondsLeft = qMax<qint64>(0, map.value(QStringLiteral("ringsAgainInSeconds")).toLongLong());
    }
    const QVariant running = map.value(QStringLiteral("running"));
    // Without a true "running" the run's fields keep their defaults, whatever else the map holds;
    // the alarm read above is kept.
    if (running.typeId() != QMetaType::Bool || !running.toBool())
        return status;
    status.running = true;
    status.action = map.value(QStringLiteral("action")).toString();
    const QString schedule = map.value(QStringLiteral("schedule")).toString();
    // A missing or unknown schedule text reads as a countdown.
    status.countdown = schedule != QLatin1String("at-time") && schedule != QLatin1String("condition");
    if (schedule == QLatin1String("condition")) {
        status.condition = ConditionFromKey(map.value(QStringLiteral("condition")).toString());
        status.conditionTarget = map.value(QStringLiteral("target")).toString();
        status.waiting = map.value(QStringLiteral("waiting")).toBool();
        status.progress = map.value(QStringLiteral("progress")).toString();
        status.latest =
            QDateTime::fromString(map.value(QStringLiteral("latest")).toString(), QLatin1String(FireMomentFormat));
        status.hasDeadline = map.contains(QStringLiteral("firesAt"));
    }
    // JSON brings numbers back as doubles.
    status.secondsLeft = qMax<qint64>(0, map.value(QStringLiteral("remainingSeconds")).toLongLong());
    status.firesAt =
        QDateTime::fromString(map.value(QStringLiteral("firesAt")).toString(), QLatin1String(FireMomentFormat));
    return status;
}

QString ScheduleText(const ScheduleStatus &status)
{
    const auto moment = [](const QDateTime &when) {
        return when.isValid() ? when.toString(QLatin1String(FireMomentFormat)) : QStringLiteral("an unknown moment");
    };
    QString alarm;
    if (status.alarmRinging) {
        alarm = QStringLiteral("The alarm (%1) rings since %2; veltrano --cancel stops it.\n")
                    .arg(ActionListText(ActionKind::Alarm), moment(status.ringingSince));
    }
    if (status.alarmSnoozed) {
        alarm += QStringLiteral("The alarm (%1) is snoozed: it rings again in %2, at %3; veltrano --cancel stops it.\n")
                     .arg(ActionListText(ActionKind::Alarm), FormatSecondsHMS(status.snoozeSecondsLeft),
                          moment(status.ringsAgainAt));
    }
    if (!status.running)
        return alarm.isEmpty() ? QStringLiteral("Nothing is scheduled.\n") : alarm;
    if (status.condition != ConditionKind::None) {
        // The line is put together from separately filled templates, so a '%' in the target or the
        // progress cannot be taken for a placeholder of a later piece. The two-argument arg fills
        // both places in one pass, so an action holding "%2" stays as it is too.
        QString text =
            QStringLiteral("%1 on condition %2")
                .arg(status.action.isEmpty() ? QStringLiteral("?") : status.action, ConditionKey(status.condition));
        // The user's absence names nothing.
        if (!status.conditionTarget.isEmpty())
            text += QStringLiteral(" (%1)").arg(status.conditionTarget);
        if (status.waiting)
            text += QStringLiteral(": waiting: %1").arg(status.progress);
        else
            text += QStringLiteral(": met");
        if (status.latest.isValid())
            text += QStringLiteral("; at the latest at %1").arg(moment(status.latest));
        if (status.hasDeadline)
            text += QStringLiteral("; %1 left, at %2")
                        .arg(FormatSecondsHMS(qMax<qint64>(status.secondsLeft, 0)), moment(status.firesAt));
        return alarm + text + u'\n';
    }
    return alarm
        + QStringLiteral("%1 by %2: %3 left, at %4\n")
              .arg(status.action.isEmpty() ? QStringLiteral("?") : status.action,
                   status.countdown ? QStringLiteral("countdown") : QStringLiteral("set time"),
                   FormatSecondsHMS(qMax<qint64>(status.secondsLeft, 0)), moment(status.firesAt));
}

bool IsRequestWithinBounds(const InstanceRequest &request)
{
    if (request.arguments.size() > MaxRequestArguments)
        return false;
    qsizetype bytes = 0;
    for (const QString &argument : request.arguments) {
        // At least one byte of UTF-8 for each code unit: a huge argument is refused unconverted.
        if (argument.size() > MaxFrameBytes)
            return false;
        bytes += argument.toUtf8().size();
        if (bytes > MaxFrameBytes)
            return false;
    }
    return true;
}

InstanceAnswer QuittingAnswer()
{
    return {ResidentQuitting, QStringLiteral("veltrano: the running Veltrano is quitting\n"), {}};
}

InstanceAnswer UnreadableRequestAnswer()
{
    return {CommandLineRefused, QStringLiteral("veltrano: a request this copy cannot read\n"), {}};
}

bool IsNewerCall(InstanceCall call)
{
    // EncodeRequest and DecodeRequest both ask this to decide whether "minutes" belongs to a call,
    // so a call added here is refused by the decoder unless it carries minutes.
    return call == InstanceCall::Postpone || call == InstanceCall::Snooze;
}

InstanceAnswer OlderCopyAnswer(InstanceCall call)
{
    const QString what = call == InstanceCall::Snooze ? QStringLiteral("snooze the alarm") : QStringLiteral("postpone");
    return {CommandLineRefused,
            QStringLiteral("veltrano: the running Veltrano is older and cannot %1; quit it and start this version "
                           "to %1\n")
                .arg(what),
            {}};
}

InstanceAnswer OversizedRequestAnswer()
{
    return {CommandLineRefused,
            QStringLiteral("veltrano: the request is too large (at most %1 arguments, %2 KiB in all); nothing was "
                           "applied\n")
                .arg(MaxRequestArguments)
                .arg(MaxFrameBytes / 1024),
            {}};
}

QString PrintableAnswerText(const QString &text)
{
    QString printable;
    printable.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // The control characters below the blank, DEL, and the range 0x80 to 0x9f. Newline and tab
        // are kept, a carriage return is dropped, and of an escape character followed by "[31m"
        // the "[31m" remains as plain text. Surrogates lie above these ranges, so pairs stay
        // whole.
        const bool control = code < 0x20 || (code >= 0x7f && code < 0xa0);
        if (!control || code == u'\n' || code == u'\t')
            printable += c;
    }
    return printable;
}

QByteArray EncodeRequest(const InstanceRequest &request)
{
    QJsonObject object{{QStringLiteral("version"), InstanceProtocolVersion}};
    for (const CallName &entry : CallNames) {
        if (entry.call == request.call)
            object.insert(QStringLiteral("call"), QLatin1String(entry.name));
    }
    if (request.call == InstanceCall::Apply)
        object.insert(QStringLiteral("arguments"), QJsonArray::fromStringList(request.arguments));
    // The unsigned number is widened because QJsonValue has no constructor for uint.
    if (IsNewerCall(request.call))
        object.insert(QStringLiteral("minutes"), qint64{request.minutes});
    // Left out when empty; DecodeRequest reads the missing key back as an empty text.
    if (!request.activation.isEmpty())
        object.insert(QStringLiteral("activation"), request.activation);
    return frame(object);
}

QByteArray EncodeAnswer(const InstanceAnswer &answer)
{
    QJsonObject object{{QStringLiteral("version"), InstanceProtocolVersion},
                       {QStringLiteral("status"), answer.status},
                       {QStringLiteral("message"), answer.message}};
    if (!answer.schedule.isEmpty())
        object.insert(QStringLiteral("schedule"), QJsonObject::fromVariantMap(answer.schedule));
    return frame(object);
}

std::optional<InstanceRequest> DecodeRequest(const QByteArray &payload)
{
    const std::optional<QJsonObject> object = versionedObject(payload);
    if (!object)
        return std::nullopt;
    const QString name = object->value(QStringLiteral("call")).toString();
    for (const CallName &entry : CallNames) {
        if (name != QLatin1String(entry.name))
            continue;
        InstanceRequest request{entry.call, {}, {}};
        // Optional: older launches send none.
        const QJsonValue activation = object->value(QStringLiteral("activation"));
        // A missing activation passes, a JSON null does not: null is neither undefined nor a
        // string.
        if (!activation.isUndefined() && !activation.isString())
            return std::nullopt;
        request.activation = activation.toString();
        if (IsNewerCall(entry.call)) {
            const QJsonValue minutes = object->value(QStringLiteral("minutes"));
            const double value = minutes.toDouble(-1);
            // The order of the tests matters: the range comes first, so the conversion to qint64
            // runs on a value it can hold. 0 and 10 pass; 10.5 becomes 10, differs and is refused.
            // A missing number is not a double and is refused at once.
            if (!minutes.isDouble() || value < 0 || value > double(std::numeric_limits<uint>::max())
                || value != double(qint64(value)))
                return std::nullopt;
            request.minutes = uint(value);
            return request;
        }
        if (entry.call != InstanceCall::Apply)
            return request;
        const QJsonValue arguments = object->value(QStringLiteral("arguments"));
        if (!arguments.isArray())
            return std::nullopt;
        // One element of another type refuses the whole request, so a shortened list of arguments
        // is not passed on.
        for (const QJsonValue &argument : arguments.toArray()) {
            if (!argument.isString())
                return std::nullopt;
            request.arguments << argument.toString();
        }
        return request;
    }
    return std::nullopt;
}

std::optional<InstanceAnswer> DecodeAnswer(const QByteArray &payload)
{
    const std::optional<QJsonObject> object = versionedObject(payload);
    if (!object)
        return std::nullopt;
    const QJsonValue status = object->value(QStringLiteral("status"));
    const QJsonValue message = object->value(QStringLiteral("message"));
    const QJsonValue schedule = object->value(QStringLiteral("schedule"));
    // toInt gives 0 for a fractional number, so 1.5 differs from it and is refused, as are 256 and
    // -1. The message must be present, even if empty. The schedule may be missing, which gives an
    // empty map, but must be an object when it is there.
    if (!status.isDouble() || status.toDouble() != status.toInt() || status.toInt() < 0 || status.toInt() > 255
        || !message.isString() || !(schedule.isUndefined() || schedule.isObject()))
        return std::nullopt;
    return InstanceAnswer{status.toInt(), message.toString(), schedule.toObject().toVariantMap()};
}

void FrameReader::append(const QByteArray &bytes)
{
    // After a failure further bytes are dropped, so the buffer stays empty.
    if (!m_failed)
        m_buffer += bytes;
}

// Gives one payload per call and has to be called until it returns nullopt, since one append may
// complete several frames. Nullopt stands both for "more bytes needed" and for a failed stream.
std::optional<QByteArray> FrameReader::next()
{
    if (m_failed || m_buffer.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    // Tested before waiting for the payload, so a huge announced length does not make the buffer
    // fill up. The failure is permanent, because without a usable length the start of the next
    // frame cannot be found.
    if (length > quint32(MaxFrameBytes)) {
        m_failed = true;
        m_buffer.clear();
        return std::nullopt;
    }
    // A payload of 10 needs 14 bytes; with 13 the buffer is left whole and the length is read
    // again on the next call.
    if (m_buffer.size() < 4 + qsizetype(length))
        return std::nullopt;
    QByteArray payload = m_buffer.mid(4, length);
    // Bytes behind the frame stay as the start of the next one. A length of 0 gives an empty
    // payload, which is not the same as nullopt.
    m_buffer.remove(0, 4 + length);
    return payload;
}

} // namespace veltrano
