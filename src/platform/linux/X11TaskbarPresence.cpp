/*
 * Asks the X11 window manager to leave a window out of the taskbar and pager. The two states are
 * merged into the window's own property, and for a window already mapped they are also requested
 * by a message to the root window. It works over a short-lived X connection of its own and does
 * nothing when Qt runs on another platform.
 */
#include "TaskbarPresence.h"

#include <QGuiApplication>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace veltrano {

void KeepOffTaskbar(QWindow *window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const auto id = static_cast<Window>(window->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom wanted[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                           XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};

    // An unmapped window carries its wished states itself; the window manager reads them
    // when it maps the window. Keep whatever states the toolkit already put there.
    std::vector<Atom> atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // The call can succeed with no data when the property is not set; the list then starts empty.
    if (XGetWindowProperty(display, id, state, 0, 1024, False, XA_ATOM, &type, &format, &count, &remaining, &data)
            == Success
        && data) {
        if (format == 32) {
            // Xlib hands out format 32 items as C longs, the size of Atom, even where a long has
            // 64 bits.
            const auto *existing = reinterpret_cast<const Atom *>(data);
            atoms.assign(existing, existing + count);
        }
        XFree(data);
    }
    // Added only where missing, so repeated calls do not pile up duplicates.
    for (Atom atom : wanted) {
        if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end())
            atoms.push_back(atom);
    }
    XChangeProperty(display, id, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char *>(atoms.data()),
                    static_cast<int>(atoms.size()));

    // A window already mapped is changed through the window manager.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, id, &attributes) && attributes.map_state != IsUnmapped) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // add
        event.xclient.data.l[1] = static_cast<long>(wanted[0]);
        // One state message can carry two properties, so both change together.
        event.xclient.data.l[2] = static_cast<long>(wanted[1]);
        event.xclient.data.l[3] = 1; // from an application
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    }
    // Waits until the server has handled the requests before the connection goes.
    XSync(display, False);
    XCloseDisplay(display);
}

void LetShellMinimise(QWindow *)
{
}

} // namespace veltrano
