#pragma once

#include <QDBusMessage>
#include <QLatin1String>
#include <QString>

#include <functional>

class QObject;

namespace veltrano {

inline constexpr QLatin1String LogindService("org.freedesktop.login1");
inline constexpr QLatin1String LogindPath("/org/freedesktop/login1");
inline constexpr QLatin1String LogindManager("org.freedesktop.login1.Manager");
inline constexpr QLatin1String LogindSession("org.freedesktop.login1.Session");

// A call of method on logind's manager object, arguments still to be added.
QDBusMessage LogindManagerCall(const QString &method);

// The logind session this program runs in: its object path, or why it could not be found.
struct OwnSession
{
    QString path;
    QString failure;
};

// Asks logind for the session of this process (GetSessionByPID), else for the session named
// by XDG_SESSION_ID (GetSession), and hands the answer to done on context's thread.
void FindOwnSession(QObject *context, std::function<void(const OwnSession &)> done);

} // namespace veltrano
