// Feeds arbitrary argument lists to the command line reader: the input is split at NUL bytes
// into arguments (UTF-8). Whatever comes in, the reader either ends the program with 0 (help,
// version) or 2 (one line naming the problem, then the usage line), or returns a request the
// window can apply: a countdown within the spinners' ranges, never both schedules, a question
// for the running copy alone.
#include "CommandLine.h"
#include "FuzzCheck.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace veltrano;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QStringList arguments{QStringLiteral("veltrano")};
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QByteArray &part : bytes.split('\0'))
        arguments << QString::fromUtf8(part);

    const CommandLineParse parse = ParseCommandLine(arguments, QStringLiteral("3.1.0"));
    if (parse.exit) {
        check(*parse.exit == 0 || *parse.exit == CommandLineRefused);
        check((*parse.exit == 0) == parse.error.isEmpty());
        check((*parse.exit == 0) != parse.output.isEmpty());
        if (*parse.exit == CommandLineRefused)
            check(parse.error.count(u'\n') == 2 && parse.error.startsWith(QStringLiteral("veltrano: ")));
        return 0;
    }
    const CommandLineRequest &request = parse.request;
    check(!(request.countdown && request.atTime));
    // --status and --cancel go alone.
    if (request.query != ResidentQuery::None)
        check(!request.action && !request.countdown && !request.atTime && !request.start && !request.hidden);
    if (request.countdown) {
        check(request.countdown->hours >= 0 && request.countdown->hours <= 99);
        check(request.countdown->minutes >= 0 && request.countdown->minutes <= 60);
        check(request.countdown->hours + request.countdown->minutes > 0);
    }
    if (request.atTime) {
        check(request.atTime->time.isValid() && request.atTime->time.second() == 0);
        const QDateTime now(QDate(2027, 6, 15), QTime(12, 0, 30));
        const QDateTime target = ResolveAtTime(*request.atTime, now);
        check(target.isValid());
        if (!request.atTime->date)
            check(target > now && target <= now.addDays(1));
    }
    return 0;
}
