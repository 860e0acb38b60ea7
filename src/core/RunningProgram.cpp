#include "RunningProgram.h"

#include <algorithm>

namespace veltrano {

void SortRunningPrograms(QList<RunningProgram> &programs)
{
    std::sort(programs.begin(), programs.end(), [](const RunningProgram &a, const RunningProgram &b) {
        if (a.own != b.own)
            return a.own;
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        if (byName != 0)
            return byName < 0;
        return a.pid < b.pid;
    });
}

QString RunningProgramText(const RunningProgram &program)
{
    return QStringLiteral("%1 (%2)").arg(program.name).arg(program.pid);
}

} // namespace veltrano
