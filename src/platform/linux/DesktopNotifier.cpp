#include "DesktopNotifier.h"

#include "DBusCall.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace veltrano {

namespace {

// A notification service answers at once; one that hangs must not hold the report back for
// D-Bus's default 25 s: after this long the tray balloon tells the user instead.
constexpr int NotifyTimeoutMs = 5000;

} // namespace

DesktopNotifier::DesktopNotifier(QString appName, QString iconName, QObject *parent)
    : QObject(parent)
    , m_appName(std::move(appName))
    , m_iconName(std::move(iconName))
{
}

void DesktopNotifier::notify(const QString &title, const QString &body)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app name, replaces id, icon, summary, body, actions, hints, expiry (-1: the server's default).
    message << m_appName << quint32(0) << m_iconName << title << body << QStringList() << QVariantMap() << qint32(-1);
    WhenFinished(QDBusConnection::sessionBus().asyncCall(message, NotifyTimeoutMs), this,
                 [this, title, body](const QDBusPendingCall &call) {
                     if (call.isError())
                         fallBack(title, body);
                 });
}

} // namespace veltrano
