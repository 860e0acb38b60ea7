#include "XSyncIdleSource.h"

#include "Log.h"

// Xlib's macros clash with Qt's names; keep them after every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

#include <cstring>

namespace veltrano {

static_assert(sizeof(XSyncCounter) == sizeof(unsigned long) && sizeof(XSyncAlarm) == sizeof(unsigned long));

namespace {

XSyncValue ValueOf(qint64 value)
{
    XSyncValue result;
    XSyncIntsToValue(&result, static_cast<unsigned int>(value & 0xffffffff), static_cast<int>(value >> 32));
    return result;
}

XSyncCounter IdleCounter(Display *display)
{
    int count = 0;
    XSyncSystemCounter *counters = XSyncListSystemCounters(display, &count);
    XSyncCounter found = None;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(counters[i].name, "IDLETIME") == 0)
            found = counters[i].counter;
    }
    if (counters)
        XSyncFreeSystemCounterList(counters);
    return found;
}

} // namespace

std::unique_ptr<XSyncIdleSource> XSyncIdleSource::open()
{
    // Not kept open: a second connection for the whole session would be one more to set up at
    // every start and one more to break when the display goes.
    std::unique_ptr<XSyncIdleSource> source(new XSyncIdleSource());
    if (!source->connectToServer())
        return nullptr;
    source->disconnectFromServer();
    return source;
}

XSyncIdleSource::~XSyncIdleSource()
{
    stop();
}

bool XSyncIdleSource::connectToServer()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    XSyncCounter counter = None;
    if (XSyncQueryExtension(display, &m_eventBase, &errorBase) && XSyncInitialize(display, &major, &minor))
        counter = IdleCounter(display);
    if (counter == None) {
        XCloseDisplay(display);
        return false;
    }
    m_display = display;
    m_counter = counter;
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &XSyncIdleSource::readEvents);
    return true;
}

void XSyncIdleSource::disconnectFromServer()
{
    if (!m_display)
        return;
    m_notifier.reset();
    XCloseDisplay(m_display);
    m_display = nullptr;
    m_alarm = None;
}

bool XSyncIdleSource::start(qint64 thresholdMs)
{
    stop();
    if (!connectToServer())
        return false;
    m_thresholdMs = thresholdMs;
    m_away = false;
    arm(false);
    // Xlib may take events off the socket while it writes; read them once the loop runs.
    QMetaObject::invokeMethod(this, &XSyncIdleSource::readEvents, Qt::QueuedConnection);
    return true;
}

void XSyncIdleSource::stop()
{
    if (!m_display)
        return;
    if (m_alarm != None)
        XSyncDestroyAlarm(m_display, m_alarm);
    // Closing flushes what is left.
    disconnectFromServer();
}

void XSyncIdleSource::arm(bool forInput)
{
    // Away: the counter at or above the threshold. Back: any input resets it to 0, below the
    // threshold. With no delta the alarm goes inactive once it fired, until set again.
    XSyncAlarmAttributes attributes{};
    attributes.trigger.counter = m_counter;
    attributes.trigger.value_type = XSyncAbsolute;
    attributes.trigger.wait_value = ValueOf(forInput ? m_thresholdMs - 1 : m_thresholdMs);
    attributes.trigger.test_type = forInput ? XSyncNegativeComparison : XSyncPositiveComparison;
    attributes.delta = ValueOf(0);
    attributes.events = True;
    const unsigned long mask =
        XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType | XSyncCADelta | XSyncCAEvents;
    if (m_alarm == None)
        m_alarm = XSyncCreateAlarm(m_display, mask, &attributes);
    else
        XSyncChangeAlarm(m_display, m_alarm, mask, &attributes);
    XFlush(m_display);
}

void XSyncIdleSource::readEvents()
{
    while (m_display && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != m_eventBase + XSyncAlarmNotify)
            continue;
        const auto *alarm = reinterpret_cast<const XSyncAlarmNotifyEvent *>(&event);
        if (m_alarm == None || alarm->alarm != m_alarm || alarm->state == XSyncAlarmDestroyed)
            continue;
        m_away = !m_away;
        arm(m_away);
        if (m_away)
            Q_EMIT idle();
        else
            Q_EMIT active();
    }
}

} // namespace veltrano
