#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QObject>

class QDBusMessage;

namespace veltrano {

// Whether a call's sender runs as this program's user: a session bus may be configured to let
// other users in. The bus is asked once per connection (its unique name); the answer is
// dropped when that connection leaves, so that a name the bus hands out again is asked anew.
class CallerUidCheck final : public QObject
{
    Q_OBJECT

public:
    explicit CallerUidCheck(const QDBusConnection &bus, QObject *parent = nullptr);

    bool isThisUser(const QDBusMessage &call);

private:
    QDBusConnection m_bus;
    QDBusServiceWatcher m_leaving;
    QHash<QString, bool> m_known;
};

} // namespace veltrano
