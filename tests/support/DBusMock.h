#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class QProcess;

namespace veltrano::test {

// Stops the test program unless both bus addresses name private buses: the system bus must
// not be the machine's, and the session bus must not be a user's. Call it before any test
// touches a bus.
void RequirePrivateBuses();

// One call a mocked object received: its method and arguments. Object paths arrive as
// their text; containers stay as QDBusArgument.
struct MockCall
{
    QString method;
    QVariantList arguments;
};

// A python-dbusmock process standing in for one service on a private bus, stopped when
// this object goes. Reads and shapes the mock through org.freedesktop.DBus.Mock.
class DBusMock
{
public:
    enum class Bus { System, Session };

    // A template of python-dbusmock (e.g. "logind") with its parameters as JSON, or none.
    static std::unique_ptr<DBusMock> startTemplate(Bus bus, const QString &name, const QString &service,
                                                   const QString &mainPath, const QString &parametersJson = {});
    static std::unique_ptr<DBusMock> logind(const QString &parametersJson = {});
    static std::unique_ptr<DBusMock> networkManager();
    static std::unique_ptr<DBusMock> notificationDaemon();

    // An empty object: service name, object path and its main interface; add methods to it.
    static std::unique_ptr<DBusMock> startObject(Bus bus, const QString &service, const QString &path,
                                                 const QString &interface);

    ~DBusMock();
    DBusMock(const DBusMock &) = delete;
    DBusMock &operator=(const DBusMock &) = delete;

    // Whether the service owns its name; when not, why.
    bool isReady() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    QDBusConnection connection() const;
    const QString &service() const { return m_service; }
    const QString &mainPath() const { return m_mainPath; }

    // Calls a method on the mock (path empty: the main object); the reply, or an error message.
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &arguments = {},
                      const QString &path = {}) const;
    QDBusMessage callMock(const QString &method, const QVariantList &arguments = {}, const QString &path = {}) const;

    QList<MockCall> calls(const QString &path = {}) const;
    QStringList calledMethods(const QString &path = {}) const;
    void clearCalls(const QString &path = {}) const;

    // Adds (or replaces) a method whose body is Python, e.g. to raise a D-Bus error.
    bool addMethod(const QString &interface, const QString &name, const QString &inSignature,
                   const QString &outSignature, const QString &code, const QString &path = {}) const;

    // Stops the process and waits until its name is free again.
    void stop();

private:
    DBusMock(Bus bus, QString service, QString mainPath);
    void start(const QStringList &arguments);

    Bus m_bus;
    QString m_service;
    QString m_mainPath;
    QString m_error;
    std::unique_ptr<QProcess> m_process;
};

// Makes a NetworkManager mock show one active connection per type given (e.g. "pppoe",
// "802-3-ethernet"), all on one ethernet device; returns their paths in the same order.
QStringList AddActiveConnections(const DBusMock &networkManager, const QStringList &types);

// Whether the name has an owner on the bus now.
bool NameHasOwner(DBusMock::Bus bus, const QString &name);

} // namespace veltrano::test
