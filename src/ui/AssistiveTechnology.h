#pragma once

class QAbstractButton;
class QWidget;

namespace veltrano {

// Screen readers walk the application's top-level windows. The overlay and the screen frame
// only repeat or decorate what the main window says, so they are left out of that list; the
// main window and the message boxes stay. Installed once, before any window is shown.
void InstallAccessibleApplication();

// Leaves a top-level window out of the list that assistive technology walks.
void HideFromAssistiveTechnology(QWidget *window);

// Presents a top-level window as an alert: its role, once it is shown, is AlertMessage.
void PresentAsAlert(QWidget *window);

// Tells assistive technology that the alert window has just come up.
void AnnounceAlert(QWidget *window);

// Return and Enter press the button while it has the focus, as Space already does.
void PressOnReturn(QAbstractButton *button);

} // namespace veltrano
