#pragma once

#include <QString>

class QWindow;

namespace veltrano {

// Brings a top-level window to the user: shown, no longer minimised, on the desktop the user
// looks at, raised and given the focus, as far as the window system lets a program do that
// when the user asked for it.
class WindowActivation
{
public:
    virtual ~WindowActivation() = default;
    // window: already shown and no longer minimised by its widget (a widget hidden since the
    // start has no QWindow before its show). activation: the startup notification id or
    // activation token of the launch that asked; empty when the user asked inside the program
    // (tray, menu, overlay).
    virtual void bringToUser(QWindow *window, const QString &activation) = 0;
};

// What Qt alone does: enough where the window system keeps no state of its own that Qt
// cannot see (native Wayland, the offscreen platform).
class QtWindowActivation final : public WindowActivation
{
public:
    void bringToUser(QWindow *window, const QString &activation) override;
};

} // namespace veltrano
