#include "X11WindowActivation.h"

#include "StartupNotification.h"

#include <QGuiApplication>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <optional>

namespace veltrano {
namespace {

// Core protocol event codes and the XInput 2 ones Qt receives pointer and keys through.
constexpr quint8 CoreKeyPress = 2;
constexpr quint8 CoreButtonRelease = 5;
constexpr quint8 CoreGenericEvent = 35;
constexpr quint16 XiKeyPress = 2;
constexpr quint16 XiButtonRelease = 5;
constexpr quint16 XiTouchBegin = 18;
constexpr quint16 XiTouchEnd = 20;

// EWMH source indication: the request comes from the user through a pager, taskbar or tray,
// which focus-stealing prevention lets through; "1" (an application) it may refuse.
constexpr long SourceUser = 2;
constexpr unsigned long AllDesktops = 0xFFFFFFFF;

Display *qtDisplay()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

std::optional<unsigned long> cardinal(Display *display, Window window, const char *name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    std::optional<unsigned long> value;
    const Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &remaining,
                           &data)
            == Success
        && data) {
        if (format == 32 && count == 1)
            value = *reinterpret_cast<const unsigned long *>(data);
        XFree(data);
    }
    return value;
}

void sendToRoot(Display *display, Window window, const char *type, std::initializer_list<long> values)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    int i = 0;
    for (long value : values)
        event.xclient.data.l[i++] = value;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Ends the launcher's feedback (busy cursor, "starting" entry) for the launch that asked: the
// message goes to the root window in pieces of 20 bytes, the first marked as the beginning.
void completeStartup(Display *display, Window window, const QString &id)
{
    const QByteArray message = StartupRemoveMessage(id);
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    for (qsizetype at = 0; at < message.size(); at += 20) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = at == 0 ? begin : more;
        event.xclient.format = 8;
        std::memcpy(event.xclient.data.b, message.constData() + at,
                    static_cast<size_t>(qMin<qsizetype>(20, message.size() - at)));
        XSendEvent(display, DefaultRootWindow(display), False, PropertyChangeMask, &event);
    }
}

} // namespace

X11WindowActivation::X11WindowActivation()
{
    Display *display = qtDisplay();
    m_x11 = display != nullptr;
    if (!m_x11)
        return;
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display, "XInputExtension", &m_inputOpcode, &event, &error))
        m_inputOpcode = -1;
    qGuiApp->installNativeEventFilter(this);
}

X11WindowActivation::~X11WindowActivation()
{
    if (m_x11 && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool X11WindowActivation::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    // The events' layouts as the X protocol fixes them: core key and button events carry the
    // time at byte 4, XInput 2 device events at byte 12.
    const auto *bytes = static_cast<const unsigned char *>(message);
    const quint8 code = bytes[0] & 0x7F;
    quint32 time = 0;
    if (code >= CoreKeyPress && code <= CoreButtonRelease) {
        std::memcpy(&time, bytes + 4, sizeof time);
    } else if (code == CoreGenericEvent && m_inputOpcode >= 0 && bytes[1] == m_inputOpcode) {
        quint16 type = 0;
        std::memcpy(&type, bytes + 8, sizeof type);
        if ((type >= XiKeyPress && type <= XiButtonRelease) || (type >= XiTouchBegin && type <= XiTouchEnd))
            std::memcpy(&time, bytes + 12, sizeof time);
    }
    if (time != 0)
        m_lastUserTime = time;
    return false;
}

void X11WindowActivation::bringToUser(QWindow *window, const QString &activation)
{
    Display *display = m_x11 ? qtDisplay() : nullptr;
    if (!window || !display) {
        m_qtOnly.bringToUser(window, activation);
        return;
    }
    const auto id = static_cast<Window>(window->winId());
    const Window root = DefaultRootWindow(display);

    // "Show desktop" hides every window until it is left; the user asked for this one.
    if (cardinal(display, root, "_NET_SHOWING_DESKTOP").value_or(0) == 1)
        sendToRoot(display, root, "_NET_SHOWING_DESKTOP", {0});
    // A tray program's window comes to the desktop the user is on, not the user to it.
    const std::optional<unsigned long> current = cardinal(display, root, "_NET_CURRENT_DESKTOP");
    const std::optional<unsigned long> mine = cardinal(display, id, "_NET_WM_DESKTOP");
    if (current && mine && *mine != AllDesktops && *mine != *current)
        sendToRoot(display, id, "_NET_WM_DESKTOP", {static_cast<long>(*current), SourceUser});
    // A map request de-iconifies a window the window manager iconified (ICCCM 4.1.4), which
    // Qt does not know to do when it missed the change.
    XMapWindow(display, id);
    window->raise();

    const std::optional<quint32> launched = StartupIdTimestamp(activation);
    const long time = launched ? static_cast<long>(*launched) : static_cast<long>(m_lastUserTime);
    const auto active = static_cast<long>(cardinal(display, root, "_NET_ACTIVE_WINDOW").value_or(None));
    sendToRoot(display, id, "_NET_ACTIVE_WINDOW", {SourceUser, time, active});
    if (!activation.isEmpty())
        completeStartup(display, id, activation);
    XFlush(display);
}

} // namespace veltrano
