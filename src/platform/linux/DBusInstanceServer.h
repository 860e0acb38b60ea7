#pragma once

#include "SessionInstance.h"

#include <QDBusConnection>

namespace veltrano {

// The session's running copy on the session bus: owns the application id as a bus name
// (never queued: a second owner would be a second copy) and serves org.veltrano.Veltrano1 at
// /org/veltrano/Veltrano.
class DBusInstanceServer final : public InstanceServer
{
    Q_OBJECT

public:
    explicit DBusInstanceServer(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~DBusInstanceServer() override;

    void serve(const QString &name, Handler handler) override;

    // The name is ours (false until the bus has answered, and when another copy has it).
    bool owner() const { return m_owner; }

Q_SIGNALS:
    // The bus answered the request for the name.
    void nameSettled(bool owner);

private:
    QDBusConnection m_bus;
    QString m_name;
    bool m_registered = false;
    bool m_owner = false;
};

} // namespace veltrano
