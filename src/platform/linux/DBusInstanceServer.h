#pragma once

#include "SessionInstance.h"

#include <QDBusConnection>

namespace veltrano {

class InstanceObject;

// The session's running copy on the session bus: owns the application id as a bus name
// (never queued: a second owner would be a second copy) and serves org.veltrano.Veltrano1 at
// /org/veltrano/Veltrano.
class DBusInstanceServer final : public InstanceServer
{
    Q_OBJECT

public:
    explicit DBusInstanceServer(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~DBusInstanceServer() override;

    InstanceClaim claim(const QString &name) override;
    void serve(Handler handler) override;
    void release() override;

    // The name is ours.
    bool owner() const { return m_owner; }

private:
    QDBusConnection m_bus;
    QString m_name;
    InstanceObject *m_object = nullptr;
    bool m_owner = false;
};

} // namespace veltrano
