#pragma once

#include "Win32Result.h"

#include <QString>

namespace veltrano {

// The user's text for a failed Win32 call: the system's own message (in the system's
// language) with the error number, e.g. "拒绝访问。（错误 5）".
inline QString Win32Reason(const win32::Win32Result &result)
{
    const QString code = QStringLiteral("（错误 %1）").arg(result.code);
    if (result.message.empty())
        return QStringLiteral("系统调用失败") + code;
    return QString::fromStdWString(result.message) + code;
}

} // namespace veltrano
