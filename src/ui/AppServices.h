#pragma once

#include <QString>

namespace veltrano {

class AutoStartStore;
class Clock;
class Notifier;
class RunModel;
class OverlayPlacement;
class ScreenFlasher;
class SleepInhibitor;
class SoundPlayer;
class SystemActions;
class TrayHostWatch;
class WindowActivation;
class WakeTimer;

// The operating-system services the main window uses, owned by whoever builds the window.
struct AppServices
{
    Clock *clock = nullptr;
    WakeTimer *timer = nullptr;
    SystemActions *actions = nullptr;
    SoundPlayer *reminderSound = nullptr;
    SoundPlayer *alarmSound = nullptr;
    ScreenFlasher *flasher = nullptr;
    AutoStartStore *autoStart = nullptr;
    Notifier *notifier = nullptr;
    // Keeps the idle suspend away while a run waits; none: nothing is held.
    SleepInhibitor *sleepInhibitor = nullptr;
    // Where a tray host may come and go; none: the tray is always there.
    TrayHostWatch *trayHosts = nullptr;
    // Where the window system places the overlay itself; none: its own move() holds.
    OverlayPlacement *overlayPlacement = nullptr;
    // How the window is brought back to the user; none: what Qt alone does.
    WindowActivation *windowActivation = nullptr;
    QString executablePath;
    // The run the window shows and starts, built by whoever builds the window.
    RunModel *run = nullptr;
};

} // namespace veltrano
