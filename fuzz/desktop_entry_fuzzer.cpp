// Feeds arbitrary bytes to the reader of start-up entries: the file in the autostart folder is
// outside text that anyone may have edited. Checks that reading never faults, and that the
// Exec value written for a program path gives back that very path.
#include "DesktopEntryFormat.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace veltrano;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const QHash<QString, QString> group = desktopentry::mainGroup(bytes);
    const auto exec = group.constFind(QStringLiteral("Exec"));
    if (exec != group.constEnd())
        (void)desktopentry::programOfExec(*exec);
    // The same bytes as an Exec value as it could appear after "Exec=".
    const QString asValue = QString::fromUtf8(bytes);
    (void)desktopentry::programOfExec(asValue);

    // Any path a program can have survives being written and read back.
    const QString program = asValue;
    if (!program.isEmpty() && !program.contains(QChar(u'\0'))) {
        const QString back = desktopentry::programOfExec(desktopentry::execValueFor(program));
        if (back != program)
            std::abort();
    }
    return 0;
}
