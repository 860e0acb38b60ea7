#include "StartWhenParameters.h"

#include "ConditionRules.h"

#include <QStringList>

#include <limits>

namespace veltrano {
namespace {

// Every D-Bus integer type, and the socket's JSON integers; never a text, a truth value or a
// fraction.
std::optional<qint64> integerValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::numeric_limits<qint64>::max();
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

class Reader
{
public:
    Reader(const QVariantMap &parameters, QString *problem)
        : m_parameters(parameters)
        , m_problem(problem)
    {
    }

    bool has(const QString &key) const { return m_parameters.contains(key); }

    std::optional<qint64> integer(const QString &key)
    {
        const std::optional<qint64> number = integerValue(m_parameters.value(key));
        if (!number)
            *m_problem = QStringLiteral("%1 must be an integer (D-Bus type u or x)").arg(key);
        return number;
    }

    std::optional<QString> text(const QString &key)
    {
        const QVariant value = m_parameters.value(key);
        if (value.typeId() != QMetaType::QString) {
            *m_problem = QStringLiteral("%1 must be a text (D-Bus type s)").arg(key);
            return std::nullopt;
        }
        return value.toString().trimmed();
    }

    // Whether every key given is one of these.
    bool onlyKeys(const QString &condition, const QStringList &keys)
    {
        for (auto parameter = m_parameters.cbegin(); parameter != m_parameters.cend(); ++parameter) {
            if (!keys.contains(parameter.key())) {
                *m_problem = QStringLiteral("%1 takes no parameter '%2' (it takes %3)")
                                 .arg(condition, parameter.key(), keys.join(QStringLiteral(", ")));
                return false;
            }
        }
        return true;
    }

    // A duration in seconds within the conditions' bounds.
    std::optional<qint64> seconds(const QString &condition)
    {
        const QString key = QStringLiteral("seconds");
        if (!has(key)) {
            *m_problem = QStringLiteral("%1 needs seconds: how long it must last").arg(condition);
            return std::nullopt;
        }
        const std::optional<qint64> value = integer(key);
        if (value && !IsConditionDurationValid(*value)) {
            *m_problem = QStringLiteral("seconds %1: the duration must be %2 to %3 seconds (1 minute to 24 hours)")
                             .arg(*value)
                             .arg(ShortestConditionSeconds)
                             .arg(LongestConditionSeconds);
            return std::nullopt;
        }
        return value;
    }

private:
    const QVariantMap &m_parameters;
    QString *m_problem;
};

std::optional<RunCondition> readProgram(Reader &reader, QString *problem)
{
    const QString pidKey = QStringLiteral("pid");
    const QString nameKey = QStringLiteral("name");
    const QString startKey = QStringLiteral("startTime");
    RunCondition condition;
    condition.kind = ConditionKind::ProgramExits;
    if (reader.has(pidKey) == reader.has(nameKey)) {
        *problem = QStringLiteral("program-exits needs pid or name, one of them");
        return std::nullopt;
    }
    if (reader.has(nameKey)) {
        if (reader.has(startKey)) {
            *problem = QStringLiteral("startTime goes with pid");
            return std::nullopt;
        }
        const std::optional<QString> name = reader.text(nameKey);
        if (!name)
            return std::nullopt;
        // A path names its file, as --when-exits takes it.
        condition.program = ProgramNameOf(*name);
        if (condition.program.isEmpty()) {
            *problem = QStringLiteral("name '%1': give a program's name such as ffmpeg").arg(*name);
            return std::nullopt;
        }
        return condition;
    }
    const std::optional<qint64> pid = reader.integer(pidKey);
    if (!pid)
        return std::nullopt;
    if (!IsProcessIdValid(*pid)) {
        *problem = QStringLiteral("pid %1: no such process id").arg(*pid);
        return std::nullopt;
    }
    condition.pid = *pid;
    if (reader.has(startKey)) {
        const std::optional<qint64> ticks = reader.integer(startKey);
        if (!ticks)
            return std::nullopt;
        if (*ticks < 0) {
            *problem = QStringLiteral("startTime %1: a start time is 0 or more").arg(*ticks);
            return std::nullopt;
        }
        condition.startTicks = quint64(*ticks);
    }
    return condition;
}

std::optional<RunCondition> readNetwork(Reader &reader, QString *problem)
{
    const QString rateKey = QStringLiteral("rate");
    const QString interfaceKey = QStringLiteral("interface");
    RunCondition condition;
    condition.kind = ConditionKind::NetworkQuiet;
    if (!reader.has(rateKey)) {
        *problem = QStringLiteral("network-quiet needs rate: KiB a second");
        return std::nullopt;
    }
    const std::optional<qint64> rate = reader.integer(rateKey);
    if (!rate)
        return std::nullopt;
    if (!IsQuietRateValid(*rate)) {
        *problem = QStringLiteral("rate %1: the rate must be %2 to %3 KiB a second (1 KB/s to 1 GB/s)")
                       .arg(*rate)
                       .arg(LowestQuietRateKiBps)
                       .arg(HighestQuietRateKiBps);
        return std::nullopt;
    }
    condition.rateKiBps = *rate;
    const std::optional<qint64> seconds = reader.seconds(QStringLiteral("network-quiet"));
    if (!seconds)
        return std::nullopt;
    condition.seconds = *seconds;
    if (reader.has(interfaceKey)) {
        const std::optional<QString> name = reader.text(interfaceKey);
        if (!name)
            return std::nullopt;
        if (name->isEmpty()) {
            *problem = QStringLiteral("interface '': give an interface's name such as eth0");
            return std::nullopt;
        }
        condition.interfaceName = *name;
    }
    return condition;
}

} // namespace

std::optional<CommandLineRequest> ReadConditionStart(const ConditionStart &start, QString *problem)
{
    CommandLineRequest request;
    request.start = true;
    if (!start.action.trimmed().isEmpty()) {
        request.action = ActionNamed(start.action);
        if (!request.action) {
            *problem = QStringLiteral("action '%1': ").arg(start.action) + ActionNamesText();
            return std::nullopt;
        }
    }
    const QString latestKey = QStringLiteral("latest");
    Reader reader(start.parameters, problem);
    std::optional<RunCondition> condition;
    switch (ConditionFromKey(start.condition)) {
    case ConditionKind::ProgramExits:
        if (reader.onlyKeys(start.condition,
                            {QStringLiteral("pid"), QStringLiteral("startTime"), QStringLiteral("name"), latestKey}))
            condition = readProgram(reader, problem);
        break;
    case ConditionKind::UserIdle:
        if (reader.onlyKeys(start.condition, {QStringLiteral("seconds"), latestKey})) {
            if (const std::optional<qint64> seconds = reader.seconds(start.condition))
                condition = RunCondition{ConditionKind::UserIdle, 0, 0, {}, 0, {}, *seconds};
        }
        break;
    case ConditionKind::NetworkQuiet:
        if (reader.onlyKeys(
                start.condition,
                {QStringLiteral("rate"), QStringLiteral("seconds"), QStringLiteral("interface"), latestKey}))
            condition = readNetwork(reader, problem);
        break;
    case ConditionKind::None:
        *problem = QStringLiteral("condition '%1': no such condition; give program-exits, user-idle or "
                                  "network-quiet")
                       .arg(start.condition);
        break;
    }
    if (!condition)
        return std::nullopt;
    request.condition = condition;
    if (reader.has(latestKey)) {
        const std::optional<QString> latest = reader.text(latestKey);
        if (!latest)
            return std::nullopt;
        QString why;
        request.latest = ParseAtTimeText(*latest, &why);
        if (!request.latest) {
            *problem = QStringLiteral("latest '%1': ").arg(*latest) + why;
            return std::nullopt;
        }
    }
    return request;
}

InstanceAnswer ConditionStartRefusal(const QString &problem)
{
    QString line;
    // One line whatever the caller sent: control characters are dropped.
    for (const QChar c : problem) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            line += c;
    }
    return {CommandLineRefused, QStringLiteral("veltrano: StartWhen refused: ") + line + u'\n', {}};
}

} // namespace veltrano
