#pragma once
// What the monitor-off tests share: an X server seen through the DPMS seam, one turn-off with
// its single answer, and Mutter's PowerSaveMode read over the session bus.
#include "DpmsMonitorOff.h"
#include "MonitorOff.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

#include <optional>

namespace veltrano::test {

inline const QString MutterService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
inline const QString MutterPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
inline constexpr int NoMutter = 99;

// An X server seen through the DPMS seam: with or without DPMS; counts forced levels.
struct DpmsServer
{
    bool works = false;
    int forced = 0;
    int handle = 0;

    DpmsCalls seam()
    {
        DpmsCalls calls;
        calls.openDisplay = [this] {
            return reinterpret_cast<_XDisplay *>(&handle);
        };
        calls.queryExtension = [this](_XDisplay *) {
            return works;
        };
        calls.capable = [this](_XDisplay *) {
            return works;
        };
        calls.enable = [](_XDisplay *) {
            return true;
        };
        calls.forceLevel = [this](_XDisplay *, unsigned short) {
            ++forced;
            return true;
        };
        calls.closeDisplay = [](_XDisplay *) {
        };
        return calls;
    }
};

// The one outcome of a turn-off, or nothing when it answered early, never or twice.
inline std::optional<ActionOutcome> turnOff(MonitorOff &monitor)
{
    std::optional<ActionOutcome> outcome;
    int answers = 0;
    monitor.perform([&](const ActionOutcome &o) {
        outcome = o;
        ++answers;
    });
    if (outcome)
        return {}; // answered before perform returned
    if (!QTest::qWaitFor([&] { return answers > 0; }, 10'000))
        return {};
    QTest::qWait(20);
    return answers == 1 ? outcome : std::nullopt;
}

inline int powerSaveMode()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        MutterService, MutterPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << MutterService << QStringLiteral("PowerSaveMode");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return NoMutter;
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toInt();
}

} // namespace veltrano::test
