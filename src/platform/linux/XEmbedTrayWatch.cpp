/*
 * Keeps track of whether an X11 system tray exists, asks it to take in an icon window and finds
 * out where that window ended up. The constructor subscribes to owner changes of the tray
 * selection on Qt's own connection, and nativeEventFilter() turns them into m_present and a queued
 * changed(). dock() only sends a request and remembers the icon; docking() later reads the result
 * from the window tree. Without X11 or XFixes the selection stays 0 and the event code -1, which
 * keeps the object inert.
 */
#include "XEmbedTrayWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <string>

namespace veltrano {
namespace {

// XFixesSelectionNotify as it arrives on Qt's xcb connection.
struct FixesSelectionEvent
{
    // Fields must keep the order and widths of the X protocol's event, because the filter casts
    // the raw message to this struct. Xlib's own struct for the event has a different layout.
    std::uint8_t responseType;
    std::uint8_t subtype;
    std::uint16_t sequence;
    std::uint32_t window;
    std::uint32_t owner;
    std::uint32_t selection;
    std::uint32_t timestamp;
    std::uint32_t selectionTimestamp;
};

Display *QtDisplay()
{
    // Null on platforms other than X11, which callers take as "no tray".
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// A tray that hands its icons on as StatusNotifierItems (Plasma's proxy, LXQt's "System Tray")
// docks them in a window it never lets show: fully transparent.
bool IsTransparent(Display *display, Window window, Atom opacity)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // Xlib hands back 32-bit items as unsigned longs, hence the cast below even where a long has
    // 64 bits. A missing property also yields Success, but with format 0, and so counts as not
    // transparent.
    const bool read = XGetWindowProperty(display, window, opacity, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                                         &remaining, &data)
        == Success;
    const bool transparent =
        read && data && format == 32 && count == 1 && *reinterpret_cast<unsigned long *>(data) == 0;
    if (data)
        XFree(data);
    return transparent;
}

} // namespace

XEmbedTrayWatch::XEmbedTrayWatch(QObject *parent)
    : QObject(parent)
{
    Display *display = QtDisplay();
    int eventBase = 0;
    int errorBase = 0;
    if (!display || !XFixesQueryExtension(display, &eventBase, &errorBase))
        return;
    const int screen = DefaultScreen(display);
    // Each X screen has a tray selection of its own: screen 0 gives _NET_SYSTEM_TRAY_S0. The atom
    // is created if need be, so that a tray started later is noticed too.
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const Atom selection = XInternAtom(display, name.c_str(), False);
    // Subscribing comes before asking for the present owner; in the other order a tray that
    // started in between would be missed.
    XFixesSelectSelectionInput(display, RootWindow(display, screen), selection,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
                                   | XFixesSelectionClientCloseNotifyMask);
    m_present = XGetSelectionOwner(display, selection) != None;
    XFlush(display);
    m_selection = selection;
    // The server assigns extension event codes at run time, so the code is the extension's base
    // plus the event's offset. A value of 0 or more also tells the destructor that the filter was
    // installed.
    m_selectionEvent = eventBase + XFixesSelectionNotify;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XEmbedTrayWatch::~XEmbedTrayWatch()
{
    if (m_selectionEvent >= 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

XEmbedTrayWatch::Docking XEmbedTrayWatch::docking() const
{
    Display *display = QtDisplay();
    const QWindow *icon = m_icon.data();
    if (!display || !icon || !m_present)
        return Docking::Nowhere;
    auto window = static_cast<Window>(icon->winId());
    XWindowAttributes attributes{};
    // IsViewable means that the window and all its ancestors are mapped, so an icon in a hidden
    // panel counts as Nowhere.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return Docking::Nowhere;
    // With only-if-exists set, None means that no client has ever named this property, so no
    // window can carry it and the walk skips the check.
    const Atom opacity = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", True);
    Docking docking = Docking::Nowhere;
    // Climbs one parent per pass. For icon, socket, panel, root, the first two passes set Shown
    // and test the socket and the panel for transparency, and the third meets the root and returns
    // Shown. An icon directly under the root returns Nowhere on the first pass. The icon's own
    // opacity is not tested.
    for (;;) {
        Window root = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return Docking::Nowhere;
        // The child list is of no interest here, but Xlib allocates it and the caller must free
        // it.
        if (children)
            XFree(children);
        // Up to the root: an icon still a child of the root window is in no tray.
        if (parent == root || parent == None)
            return docking;
        docking = Docking::Shown;
        window = parent;
        if (opacity != None && IsTransparent(display, window, opacity))
            return Docking::Proxied;
    }
}

bool XEmbedTrayWatch::dock(QWindow *icon)
{
    Display *display = QtDisplay();
    // Asks the server for the owner instead of relying on m_present, which lags behind until the
    // selection event has been handled.
    const Window tray = display && m_selection ? XGetSelectionOwner(display, m_selection) : None;
    if (!icon || tray == None)
        return false;
    m_icon = icon;
    const auto window = static_cast<Window>(icon->winId());
    // Where the icon's pixels have no alpha to show the tray through, the window takes its
    // parent's background.
    if (!trayHasAlpha())
        XSetWindowBackgroundPixmap(display, window, ParentRelative);
    constexpr long RequestDock = 0;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = tray;
    request.xclient.message_type = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    request.xclient.format = 32;
    // The tray protocol fixes these slots: time, opcode, then the window to dock.
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = RequestDock;
    request.xclient.data.l[2] = static_cast<long>(window);
    // With an empty event mask the server delivers the message to the client that created the tray
    // window, whatever events that client selected.
    XSendEvent(display, tray, False, NoEventMask, &request);
    XFlush(display);
    // True means that the request was sent, not that the tray accepted it; docking() shows the
    // outcome.
    return true;
}

bool XEmbedTrayWatch::trayHasAlpha() const
{
    Display *display = QtDisplay();
    const Window tray = display && m_selection ? XGetSelectionOwner(display, m_selection) : None;
    if (tray == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    const Atom property = XInternAtom(display, "_NET_SYSTEM_TRAY_VISUAL", False);
    VisualID visual = 0;
    if (XGetWindowProperty(display, tray, property, 0, 1, False, XA_VISUALID, &type, &format, &count, &remaining, &data)
            == Success
        && data && format == 32 && count == 1)
        visual = static_cast<VisualID>(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    // A tray that does not state a visual is treated as having no alpha, and dock() then uses the
    // parent's background.
    if (!visual)
        return false;
    XVisualInfo wanted{};
    wanted.visualid = visual;
    int found = 0;
    XVisualInfo *info = XGetVisualInfo(display, VisualIDMask, &wanted, &found);
    // Depth 32 is taken as the sign of alpha: 24 bits of colour leave 8 over. A 24-bit visual
    // gives false.
    const bool alpha = info && found > 0 && info->depth == 32;
    if (info)
        XFree(info);
    return alpha;
}

bool XEmbedTrayWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const FixesSelectionEvent *>(message);
    // The top bit only marks events sent by another client and is masked off before the codes are
    // compared.
    if ((event->responseType & 0x7f) != m_selectionEvent || event->selection != m_selection)
        return false;
    // The other two subtypes report that the owner's window or client is gone, and an owner of 0
    // that the selection was given up. When one tray takes over directly from another, the value
    // stays true and changed() is not emitted.
    const bool present = event->subtype == XFixesSetSelectionOwnerNotify && event->owner != 0;
    if (present != m_present) {
        m_present = present;
        // Not from inside Qt's event dispatch: whoever listens may make a tray
        // icon.
        QMetaObject::invokeMethod(this, &XEmbedTrayWatch::changed, Qt::QueuedConnection);
    }
    // The event is ours; Qt's clipboard has no use for it.
    return true;
}

} // namespace veltrano
