/*
 * Makes the clock, wake timer, two sound players and flasher in one heap struct, then lends the
 * window raw pointers that hold only while this object lives.
 */
#include "PlatformServices.h"

#include "ProgramState.h"
#include "QtSoundPlayer.h"
#include "ScreenFrameFlasher.h"
#include "SystemClock.h"
#include "TimerFdWakeTimer.h"

#include <QCoreApplication>

namespace veltrano {

struct PlatformServices::Owned
{
    SystemClock clock;
    TimerFdWakeTimer timer;
    QtSoundPlayer reminderSound{QString::fromLatin1(ReminderSoundResource)};
    QtSoundPlayer alarmSound{QString::fromLatin1(AlarmSoundResource)};
    ScreenFrameFlasher flasher;
};

PlatformServices::PlatformServices()
    : m_owned(std::make_unique<Owned>())
{
    m_services.clock = &m_owned->clock;
    m_services.timer = &m_owned->timer;
    m_services.reminderSound = &m_owned->reminderSound;
    m_services.alarmSound = &m_owned->alarmSound;
    m_services.flasher = &m_owned->flasher;
    m_services.executablePath = QCoreApplication::applicationFilePath();
}

// Defaulted here, where Owned is complete: unique_ptr cannot delete the incomplete type the header
// declares.
PlatformServices::~PlatformServices() = default;

} // namespace veltrano
