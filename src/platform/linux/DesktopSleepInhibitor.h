#pragma once

#include "SleepInhibitor.h"

#include <QDBusUnixFileDescriptor>
#include <QObject>

class QDBusConnection;

namespace veltrano {

// Whether process pid is a power manager that crashes when an inhibition is let go (Xfce's).
bool IsFragilePowerManager(uint pid);

// The desktop's idle suspend, held off through the first that answers: the GNOME session
// manager (GNOME, MATE, Cinnamon), org.freedesktop.PowerManagement (Plasma, LXQt; not Xfce's
// power manager, see IsFragilePowerManager), else logind's idle lock. The choice is made at
// each hold, as the owners of the names can change.
class DesktopSleepInhibitor final : public QObject, public SleepInhibitor
{
    Q_OBJECT

public:
    explicit DesktopSleepInhibitor(QString appId, QObject *parent = nullptr);
    ~DesktopSleepInhibitor() override;

    void hold(const QString &reason) override;
    void release() override;

    enum class Route { None, GnomeSession, PowerManagement, Logind };
    // Whose inhibition is held now (None also while the call is pending).
    Route heldRoute() const { return m_route; }

private:
    void askUnlessFragile(const QDBusConnection &session, const QString &reason);
    void ask(Route route, const QString &reason);
    void letGo();

    QString m_appId;
    bool m_wanted = false;
    bool m_pending = false;
    Route m_route = Route::None;
    uint m_cookie = 0;
    QDBusUnixFileDescriptor m_fd;
};

} // namespace veltrano
