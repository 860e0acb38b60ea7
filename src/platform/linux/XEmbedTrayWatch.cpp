#include "XEmbedTrayWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <string>

namespace veltrano {
namespace {

// XFixesSelectionNotify as it arrives on Qt's xcb connection.
struct FixesSelectionEvent
{
    std::uint8_t responseType;
    std::uint8_t subtype;
    std::uint16_t sequence;
    std::uint32_t window;
    std::uint32_t owner;
    std::uint32_t selection;
    std::uint32_t timestamp;
    std::uint32_t selectionTimestamp;
};

} // namespace

XEmbedTrayWatch::XEmbedTrayWatch(QObject *parent)
    : QObject(parent)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    int eventBase = 0;
    int errorBase = 0;
    if (!display || !XFixesQueryExtension(display, &eventBase, &errorBase))
        return;
    const int screen = DefaultScreen(display);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const Atom selection = XInternAtom(display, name.c_str(), False);
    XFixesSelectSelectionInput(display, RootWindow(display, screen), selection,
        XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
            | XFixesSelectionClientCloseNotifyMask);
    m_present = XGetSelectionOwner(display, selection) != None;
    XFlush(display);
    m_selection = selection;
    m_selectionEvent = eventBase + XFixesSelectionNotify;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XEmbedTrayWatch::~XEmbedTrayWatch()
{
    if (m_selectionEvent >= 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool XEmbedTrayWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const FixesSelectionEvent *>(message);
    if ((event->responseType & 0x7f) != m_selectionEvent || event->selection != m_selection)
        return false;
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
