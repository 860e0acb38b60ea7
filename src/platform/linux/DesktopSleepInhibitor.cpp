#include "DesktopSleepInhibitor.h"

#include "DBusCall.h"
#include "Log.h"
#include "Logind.h"
#include "Trace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QFile>

namespace veltrano {

namespace {

const QString GnomeService = QStringLiteral("org.gnome.SessionManager");
const QString GnomePath = QStringLiteral("/org/gnome/SessionManager");
const QString PowerService = QStringLiteral("org.freedesktop.PowerManagement");
const QString PowerPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
const QString PowerInterface = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");

// GNOME's flag for suspending; the idle flag (8) would also keep the screen saver away.
constexpr uint GnomeInhibitSuspend = 4;

} // namespace

DesktopSleepInhibitor::DesktopSleepInhibitor(QString appId, QObject *parent)
    : QObject(parent)
    , m_appId(std::move(appId))
{
}

DesktopSleepInhibitor::~DesktopSleepInhibitor()
{
    letGo();
}

void DesktopSleepInhibitor::hold(const QString &reason)
{
    if (m_wanted)
        return;
    m_wanted = true;
    // A pending call's answer is kept now, and a held one stays.
    if (m_pending || m_route != Route::None)
        return;
    m_pending = true;
    const QDBusConnection session = QDBusConnection::sessionBus();
    AskNameHasOwner(session, GnomeService, this, [this, reason, session](bool gnome) {
        if (gnome) {
            ask(Route::GnomeSession, reason);
            return;
        }
        AskNameHasOwner(session, PowerService, this, [this, reason, session](bool power) {
            if (power)
                askUnlessFragile(session, reason);
            else
                ask(Route::Logind, reason);
        });
    });
}

void DesktopSleepInhibitor::askUnlessFragile(const QDBusConnection &session, const QString &reason)
{
    // Xfce's power manager (4.18) crashed when an inhibition of its own was let go, by
    // UnInhibit or by the caller's end: there the run takes logind's idle lock instead.
    QDBusMessage call = BusDaemonCall(QStringLiteral("GetConnectionUnixProcessID"));
    call << PowerService;
    WhenFinished(session.asyncCall(call), this, [this, reason](const QDBusPendingCall &pending) {
        const QDBusPendingReply<uint> pid(pending);
        ask(pid.isValid() && IsFragilePowerManager(pid.value()) ? Route::Logind : Route::PowerManagement, reason);
    });
}

bool IsFragilePowerManager(uint pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return false;
    // The kernel keeps the first 15 bytes of a program's name.
    return comm.readAll().trimmed() == QByteArrayLiteral("xfce4-power-man");
}

void DesktopSleepInhibitor::ask(Route route, const QString &reason)
{
    QDBusMessage call;
    QDBusConnection bus = QDBusConnection::sessionBus();
    switch (route) {
    case Route::GnomeSession:
        call = QDBusMessage::createMethodCall(GnomeService, GnomePath, GnomeService, QStringLiteral("Inhibit"));
        call << m_appId << 0u << reason << GnomeInhibitSuspend;
        break;
    case Route::PowerManagement:
        call = QDBusMessage::createMethodCall(PowerService, PowerPath, PowerInterface, QStringLiteral("Inhibit"));
        call << m_appId << reason;
        break;
    case Route::Logind:
    case Route::None:
        bus = QDBusConnection::systemBus();
        call = LogindManagerCall(QStringLiteral("Inhibit"));
        call << QStringLiteral("idle") << m_appId << reason << QStringLiteral("block");
        break;
    }
    WhenFinished(bus.asyncCall(call), this, [this, route](const QDBusPendingCall &pending) {
        m_pending = false;
        if (pending.isError()) {
            const QDBusError error = pending.error();
            qCWarning(lcPower, "the system may still suspend while the run waits (%s: %s)",
                      qUtf8Printable(error.name()), qUtf8Printable(error.message()));
            return;
        }
        m_route = route;
        if (route == Route::Logind)
            m_fd = QDBusPendingReply<QDBusUnixFileDescriptor>(pending).value();
        else
            m_cookie = QDBusPendingReply<uint>(pending).value();
        // Released while the call was on its way: the answer is let go at once.
        if (!m_wanted)
            letGo();
    });
}

void DesktopSleepInhibitor::release()
{
    m_wanted = false;
    if (!m_pending)
        letGo();
}

void DesktopSleepInhibitor::letGo()
{
    switch (m_route) {
    case Route::None:
        return;
    case Route::GnomeSession:
    case Route::PowerManagement: {
        QDBusMessage call = m_route == Route::GnomeSession
            ? QDBusMessage::createMethodCall(GnomeService, GnomePath, GnomeService, QStringLiteral("Uninhibit"))
            : QDBusMessage::createMethodCall(PowerService, PowerPath, PowerInterface, QStringLiteral("UnInhibit"));
        call << m_cookie;
        QDBusConnection::sessionBus().asyncCall(call);
        break;
    }
    case Route::Logind:
        // logind's lock lasts as long as its descriptor is open.
        m_fd = QDBusUnixFileDescriptor();
        break;
    }
    m_route = Route::None;
    m_cookie = 0;
    // In the firing's trace: a sleep action's call must come after this.
    TraceMark("hold-let-go");
}

} // namespace veltrano
