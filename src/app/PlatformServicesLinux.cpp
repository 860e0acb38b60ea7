#include "PlatformServices.h"

#include "DesktopNotifier.h"
#include "LinuxSystemActions.h"
#include "ProgramState.h"
#include "QtSoundPlayer.h"
#include "ScreenFrameFlasher.h"
#include "SystemClock.h"
#include "TimerFdWakeTimer.h"
#include "XdgAutoStartStore.h"

#include <QCoreApplication>

namespace veltrano {

struct PlatformServices::Owned
{
    SystemClock clock;
    TimerFdWakeTimer timer;
    QtSoundPlayer reminderSound{QString::fromLatin1(ReminderSoundResource)};
    QtSoundPlayer alarmSound{QString::fromLatin1(AlarmSoundResource)};
    ScreenFrameFlasher flasher;
    XdgAutoStartStore autoStart{QStringLiteral(VELTRANO_APP_ID)};
    LinuxSystemActions actions;
    DesktopNotifier notifier{QStringLiteral("Veltrano"), QStringLiteral(VELTRANO_APP_ID)};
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
    m_services.notifier = &m_owned->notifier;
    m_services.executablePath = QCoreApplication::applicationFilePath();
}

PlatformServices::~PlatformServices() = default;

} // namespace veltrano
