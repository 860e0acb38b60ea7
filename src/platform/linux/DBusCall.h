#pragma once

#include "ActionOutcome.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariant>

#include <functional>

class QDBusConnection;
class QObject;

namespace veltrano {

// Runs handler on context's thread once call has its reply or error. When context is
// destroyed first, the handler never runs.
void WhenFinished(const QDBusPendingCall &call, QObject *context,
                  std::function<void(const QDBusPendingCall &)> handler);

// A call of the bus daemon's own interface, org.freedesktop.DBus.
QDBusMessage BusDaemonCall(const QString &method);

// Success, or a failure with the reason for the call's error.
ActionOutcome OutcomeOfCall(const QDBusPendingCall &call);

// Asks org.freedesktop.DBus.Properties.Get and hands the value (or the error) to handler.
void GetProperty(const QDBusConnection &bus, const QString &service, const QString &path, const QString &interface,
                 const QString &name, QObject *context,
                 std::function<void(const QDBusPendingCall &, const QVariant &)> handler);

// Asks the bus whether name has an owner now (no service is started for it) and hands the
// answer to handler; no bus at all counts as no owner.
void AskNameHasOwner(const QDBusConnection &bus, const QString &name, QObject *context,
                     std::function<void(bool owned)> handler);

} // namespace veltrano
