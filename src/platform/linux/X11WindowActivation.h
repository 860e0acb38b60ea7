#pragma once

#include "WindowActivation.h"

#include <QAbstractNativeEventFilter>

namespace veltrano {

// On X11 the window manager keeps what Qt cannot see: a window iconified by it, every window
// hidden by "show desktop", a window left on another virtual desktop. Asks it, in the terms
// of the EWMH, to undo each of them and to give the window the focus in the user's name.
// Elsewhere (native Wayland) it does what Qt alone does.
class X11WindowActivation final : public WindowActivation, private QAbstractNativeEventFilter
{
public:
    X11WindowActivation();
    ~X11WindowActivation() override;
    X11WindowActivation(const X11WindowActivation &) = delete;
    X11WindowActivation &operator=(const X11WindowActivation &) = delete;

    void bringToUser(QWindow *window, const QString &activation) override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    QtWindowActivation m_qtOnly;
    bool m_x11 = false;
    int m_inputOpcode = -1;
    // The X server time of the last key or button event the program received.
    unsigned long m_lastUserTime = 0;
};

} // namespace veltrano
