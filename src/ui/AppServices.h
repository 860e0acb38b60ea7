#pragma once

#include "ConditionWatch.h"

#include <QString>

namespace veltrano {

class ActionBlockers;
class AutoStartStore;
class Clock;
class Notifier;
class RunModel;
class RunningPrograms;
class OverlayPlacement;
class ScreenFlasher;
class SleepInhibitor;
class SoundPlayer;
class SystemActions;
class TrayHostWatch;
class WindowActivation;
class WakeTimer;
class WarningNotifier;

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
    // The last minute's notifications with buttons, one for the run and one for the ringing
    // alarm; none: the warning window alone.
    WarningNotifier *runWarningNotifier = nullptr;
    WarningNotifier *alarmWarningNotifier = nullptr;
    // Who else holds the action back, for the warning to name; none: nobody is named.
    ActionBlockers *actionBlockers = nullptr;
    // Where a tray host may come and go; none: the tray is always there.
    TrayHostWatch *trayHosts = nullptr;
    // Where the window system places the overlay itself; none: its own move() holds.
    OverlayPlacement *overlayPlacement = nullptr;
    // How the window is brought back to the user; none: what Qt alone does.
    WindowActivation *windowActivation = nullptr;
    // The watches for runs on a condition; a kind without one is refused.
    ConditionWatches conditionWatches;
    // The processes the window offers for a program's exit; none: the name is typed.
    RunningPrograms *runningPrograms = nullptr;
    QString executablePath;
    // The run the window shows and starts, built by whoever builds the window.
    RunModel *run = nullptr;
};

} // namespace veltrano
