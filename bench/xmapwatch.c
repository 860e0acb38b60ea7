/* Prints one line for every window mapped on the screen, with the moment it was seen:
 *   MONOTONIC_SECONDS PID WINDOW
 * PID is the _NET_WM_PID of the window or of the first descendant that has one (0 if none).
 * And one line for every mouse button released anywhere (an XInput 2 raw event):
 *   release MONOTONIC_SECONDS SERVER_MILLISECONDS
 * A window manager maps the client inside its frame, then the frame: the frame's MapNotify
 * on the root window is the moment the window becomes visible. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <stdio.h>
#include <time.h>

static Atom pid_atom;

static unsigned long window_pid(Display *display, Window window, int depth)
{
    Atom type;
    int format;
    unsigned long count, left, pid = 0;
    unsigned char *data = NULL;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &left, &data) == Success && data) {
        if (count == 1 && format == 32)
            pid = *(unsigned long *)data;
        XFree(data);
    }
    if (pid || depth > 3)
        return pid;
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !pid; i++)
            pid = window_pid(display, children[i], depth + 1);
        if (children)
            XFree(children);
    }
    return pid;
}

static int ignore_errors(Display *display, XErrorEvent *event)
{
    (void)display;
    (void)event;
    return 0;
}

int main(void)
{
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xmapwatch: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    int xi_opcode = 0, first_event, first_error, major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &xi_opcode, &first_event, &first_error)
        || XIQueryVersion(display, &major, &minor) != Success) {
        fprintf(stderr, "xmapwatch: no XInput 2 on this display\n");
        return 1;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {0};
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask = {XIAllDevices, sizeof bits, bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        XGenericEventCookie *cookie = &event.xcookie;
        if (cookie->type == GenericEvent && cookie->extension == xi_opcode
            && XGetEventData(display, cookie)) {
            if (cookie->evtype == XI_RawButtonRelease) {
                const XIRawEvent *raw = cookie->data;
                printf("release %lld.%09ld %lu\n", (long long)now.tv_sec, now.tv_nsec, raw->time);
                fflush(stdout);
            }
            XFreeEventData(display, cookie);
            continue;
        }
        if (event.type != MapNotify)
            continue;
        unsigned long pid = window_pid(display, event.xmap.window, 0);
        printf("%lld.%09ld %lu 0x%lx\n", (long long)now.tv_sec, now.tv_nsec, pid,
               event.xmap.window);
        fflush(stdout);
    }
}
