// The services of the program on Windows: the Win32 backends, and a wake timer that polls the
// tick count, which keeps counting while the machine sleeps.
#include "PlatformServices.h"

#include "CloseRequests.h"
#include "LocalSocketInstanceServer.h"
#include "PollingWakeTimer.h"
#include "SoundResources.h"
#include "Win32AutoStartStore.h"
#include "Win32NetworkQuietWatch.h"
#include "Win32ProcessExitWatch.h"
#include "Win32RunningPrograms.h"
#include "Win32ScreenFlasher.h"
#include "Win32SleepInhibitor.h"
#include "Win32SoundPlayer.h"
#include "Win32UserIdleWatch.h"
#include "Win32WindowActivation.h"
#include "WindowsSystemActions.h"
#include "WindowsSystemClock.h"

#include <QCoreApplication>

namespace veltrano {

std::unique_ptr<InstanceServer> MakeInstanceServer()
{
    return std::make_unique<LocalSocketInstanceServer>();
}

void PrepareProcess()
{
}

struct PlatformServices::Owned
{
    WindowsSystemClock clock;
    PollingWakeTimer timer{clock};
    Win32SoundPlayer reminderSound{QString::fromLatin1(ReminderSoundResource)};
    Win32SoundPlayer alarmSound{QString::fromLatin1(AlarmSoundResource)};
    Win32ScreenFlasher flasher;
    Win32AutoStartStore autoStart;
    WindowsSystemActions actions;
    Win32SleepInhibitor sleepInhibitor;
    Win32WindowActivation windowActivation;
    // Runs on a condition.
    Win32ProcessExitWatch programExits;
    Win32UserIdleWatch userIdle;
    Win32NetworkQuietWatch networkQuiet;
    Win32RunningPrograms runningPrograms;
    // No notifier: failures are shown in the tray icon's balloon, which Windows turns into
    // its own notification.
};

PlatformServices::PlatformServices()
    : m_owned(std::make_unique<Owned>())
{
    m_services.clock = &m_owned->clock;
    m_services.timer = &m_owned->timer;
    m_services.reminderSound = &m_owned->reminderSound;
    m_services.alarmSound = &m_owned->alarmSound;
    m_services.flasher = &m_owned->flasher;
    m_services.autoStart = &m_owned->autoStart;
    m_services.actions = &m_owned->actions;
    m_services.sleepInhibitor = &m_owned->sleepInhibitor;
    m_services.windowActivation = &m_owned->windowActivation;
    m_services.conditionWatches.programExits = &m_owned->programExits;
    m_services.conditionWatches.userIdle = &m_owned->userIdle;
    m_services.conditionWatches.networkQuiet = &m_owned->networkQuiet;
    m_services.runningPrograms = &m_owned->runningPrograms;
    m_services.executablePath = QCoreApplication::applicationFilePath();
}

PlatformServices::~PlatformServices() = default;

bool PlatformServices::terminationPending() const
{
    // A close request still waiting in the queue (taskkill, the session ending): the copy is as
    // good as gone, and a forwarded run must not go with it.
    return win32::CloseRequestPending(win32::RealWin32Api());
}

} // namespace veltrano
