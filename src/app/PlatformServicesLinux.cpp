#include "PlatformServices.h"

#include "DBusInstanceServer.h"
#include "DesktopNotifier.h"
#include "DesktopSleepInhibitor.h"
#include "DesktopWarningNotifier.h"
#include "DisplayPlatform.h"
#include "LinuxSystemActions.h"
#include "LinuxTrayHostWatch.h"
#include "LinuxUserIdleWatch.h"
#include "LogindActionBlockers.h"
#include "ModuleSoundPlayer.h"
#include "PidfdProcessExitWatch.h"
#include "ProcNetDevQuietWatch.h"
#include "ProcRunningPrograms.h"
#include "ScreenFrameFlasher.h"
#include "SoundResources.h"
#include "SwayOverlayPlacement.h"
#include "SystemClock.h"
#include "TerminationSignals.h"
#include "TimerFdWakeTimer.h"
#include "X11WindowActivation.h"
#include "XdgAutoStartStore.h"

#include <QGuiApplication>

#include <malloc.h>

namespace veltrano {

std::unique_ptr<InstanceServer> MakeInstanceServer()
{
    return std::make_unique<DBusInstanceServer>();
}

void PrepareProcess()
{
    // A fixed threshold: large blocks (font tables copied while the window is laid out,
    // pictures) get their own mappings and go back to the system when freed, instead of
    // staying resident in the heap because glibc raised its threshold past them.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);

    // The window changes a few small areas a second while it counts down. Over shared memory
    // every such flush waits for the X server's completion event, which wakes Qt's X thread
    // and then the window thread again; sent over the socket the pixels need no answer.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");

    UseXWaylandWhereAvailable();
}

struct PlatformServices::Owned
{
    SystemClock clock;
    TimerFdWakeTimer timer;
    ModuleSoundPlayer reminderSound{QString::fromLatin1(ReminderSoundResource)};
    ModuleSoundPlayer alarmSound{QString::fromLatin1(AlarmSoundResource)};
    ScreenFrameFlasher flasher;
    NoScreenFlash noFlash;
    XdgAutoStartStore autoStart{QStringLiteral(VELTRANO_APP_ID)};
    LinuxSystemActions actions;
    DesktopNotifier notifier{QStringLiteral("Veltrano"), QStringLiteral(VELTRANO_APP_ID)};
    DesktopSleepInhibitor sleepInhibitor{QStringLiteral(VELTRANO_APP_ID)};
    DesktopWarningNotifier runWarningNotifier{QStringLiteral("Veltrano"), QStringLiteral(VELTRANO_APP_ID)};
    DesktopWarningNotifier alarmWarningNotifier{QStringLiteral("Veltrano"), QStringLiteral(VELTRANO_APP_ID)};
    LogindActionBlockers actionBlockers;
    LinuxTrayHostWatch trayHosts;
    SwayOverlayPlacement swayOverlay;
    TerminationSignals terminationSignals;
    X11WindowActivation windowActivation;
    // Runs on a condition.
    ProcNetDevQuietWatch networkQuiet{clock};
    LinuxUserIdleWatch userIdle;
    PidfdProcessExitWatch programExits;
    ProcRunningPrograms runningPrograms;
};

PlatformServices::PlatformServices()
    : m_owned(std::make_unique<Owned>())
{
    ReportDisplayLimits();
    m_services.clock = &m_owned->clock;
    m_services.timer = &m_owned->timer;
    m_services.reminderSound = &m_owned->reminderSound;
    m_services.alarmSound = &m_owned->alarmSound;
    // Edge windows that the compositor places anywhere would be no frame.
    if (PlacesOwnWindows(QGuiApplication::platformName()))
        m_services.flasher = &m_owned->flasher;
    else
        m_services.flasher = &m_owned->noFlash;
    m_services.autoStart = &m_owned->autoStart;
    m_services.actions = &m_owned->actions;
    m_services.notifier = &m_owned->notifier;
    m_services.sleepInhibitor = &m_owned->sleepInhibitor;
    m_services.runWarningNotifier = &m_owned->runWarningNotifier;
    m_services.alarmWarningNotifier = &m_owned->alarmWarningNotifier;
    m_services.actionBlockers = &m_owned->actionBlockers;
    m_services.trayHosts = &m_owned->trayHosts;
    // sway centres a floating window and gives it the focus, whatever the program asks.
    if (qEnvironmentVariableIsSet("SWAYSOCK"))
        m_services.overlayPlacement = &m_owned->swayOverlay;
    m_services.windowActivation = &m_owned->windowActivation;
    m_services.executablePath = QCoreApplication::applicationFilePath();
    // Runs on a condition.
    m_services.conditionWatches.networkQuiet = &m_owned->networkQuiet;
    m_services.conditionWatches.userIdle = &m_owned->userIdle;
    m_services.conditionWatches.programExits = &m_owned->programExits;
    m_services.runningPrograms = &m_owned->runningPrograms;
    // Ended from outside (log-out, Ctrl-C): like the close button, the run is dropped and
    // nothing is performed.
    QObject::connect(&m_owned->terminationSignals, &TerminationSignals::received, qApp, &QCoreApplication::quit);
}

PlatformServices::~PlatformServices() = default;

bool PlatformServices::terminationPending() const
{
    return m_owned->terminationSignals.pending();
}

} // namespace veltrano
