#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace veltrano {

// A running process as the window's list offers it: "ffmpeg (4711)".
struct RunningProgram
{
    qint64 pid = 0;
    quint64 startTicks = 0; // pins the id to this process (see RunCondition)
    QString name;
    bool own = false; // runs as the user

    friend bool operator==(const RunningProgram &, const RunningProgram &) = default;
};

// The user's own first, then by name, then by id.
void SortRunningPrograms(QList<RunningProgram> &programs);
QString RunningProgramText(const RunningProgram &program);

} // namespace veltrano
