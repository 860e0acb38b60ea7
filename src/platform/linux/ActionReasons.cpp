/*
 * Holds the texts shown when an action fails and picks one for a D-Bus error. forDBusError looks
 * at Qt's error type first, then at the error's name, and falls back to a general text that
 * carries the name. It never picks the dial-up, X11 or DPMS texts.
 */
#include "ActionReasons.h"

#include <QDBusError>

namespace veltrano::reasons {

QString serviceMissing()
{
    return QStringLiteral("系统服务不可用");
}

QString accessDenied()
{
    return QStringLiteral("没有执行此操作的权限");
}

QString notSupported()
{
    return QStringLiteral("系统不支持此操作");
}

QString noDialUpConnection()
{
    return QStringLiteral("没有已连接的拨号连接");
}

QString noOwnSession()
{
    return QStringLiteral("找不到本程序所在的登录会话");
}

QString noX11Display()
{
    return QStringLiteral("显示器不支持关闭（不是X11桌面）");
}

QString noDpms()
{
    return QStringLiteral("显示器不支持关闭（无DPMS）");
}

QString otherError(const QString &errorName)
{
    return QStringLiteral("系统调用失败（%1）").arg(errorName);
}

QString forDBusError(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
        return serviceMissing();
    case QDBusError::AccessDenied:
        return accessDenied();
    // A service that lacks the method or interface reads to the user like an action the system
    // cannot do.
    case QDBusError::NotSupported:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
        return notSupported();
    default:
        break;
    }
    // Errors that Qt has no type of its own for can only be told apart by name.
    const QString name = error.name();
    // logind and polkit name their refusals themselves.
    if (name == u"org.freedesktop.DBus.Error.NameHasNoOwner")
        return serviceMissing();
    if (name == u"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"
        || name == u"org.freedesktop.PolicyKit1.Error.NotAuthorized")
        return accessDenied();
    if (name == u"org.freedesktop.login1.NoSessionForPID" || name == u"org.freedesktop.login1.NoSuchSession")
        return noOwnSession();
    // For example, org.example.Busy gives 系统调用失败（org.example.Busy）; an error without a name still
    // gets a readable text.
    return otherError(name.isEmpty() ? QStringLiteral("未知错误") : name);
}

} // namespace veltrano::reasons
