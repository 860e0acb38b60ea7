#pragma once

#include "StatusNotifierItem.h"

#include <QDBusConnection>

#include <memory>

namespace veltrano {

class CallerUidCheck;
class StatusNotifierObject;

// The item at /StatusNotifierItem and its com.canonical.dbusmenu menu at /MenuBar, on the
// session bus under org.kde.StatusNotifierItem-PID-N. Every call to either object, its
// properties and introspection included, is answered only for a caller of this user's uid.
class DBusStatusNotifierItem final : public StatusNotifierItem
{
    Q_OBJECT

public:
    explicit DBusStatusNotifierItem(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~DBusStatusNotifierItem() override;

    void setIcon(const QImage &frame) override;
    void setToolTip(const QString &text) override;
    void setMenu(const QList<TrayMenuEntry> &entries) override;
    void offer() override;
    void withdraw() override;
    bool offered() const override { return !m_name.isEmpty(); }

    // The bus name it is served under while offered.
    const QString &serviceName() const { return m_name; }

private Q_SLOTS:
    void onItemUnregistered(const QString &item);

private:
    friend class StatusNotifierObject;

    void registerWithWatcher(bool again);

    void emitSignal(const QString &path, const QString &interface, const QString &name,
                    const QVariantList &arguments = {});

    QDBusConnection m_bus;
    std::unique_ptr<CallerUidCheck> m_callers;
    std::unique_ptr<StatusNotifierObject> m_object;
    QString m_name;
    int m_offers = 0;
    int m_reregistrations = 0;
};

} // namespace veltrano
