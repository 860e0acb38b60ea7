#pragma once

#include "IdleSource.h"

#include <QSocketNotifier>

#include <memory>

struct _XDisplay;

namespace veltrano {

// The X server's IDLETIME counter (the SYNC extension) with one alarm, on a connection of its
// own that is open only while a run waits: set at the threshold while the user is there, just
// below it once the user is away, so that the server wakes the program only at those two
// crossings. Only for an X11 session: under XWayland the counter sees input to X11 windows alone.
class XSyncIdleSource final : public IdleSource
{
    Q_OBJECT

public:
    // Null when there is no display or it has no IDLETIME counter (looked at on a connection
    // closed again at once).
    static std::unique_ptr<XSyncIdleSource> open();
    ~XSyncIdleSource() override;

    bool start(qint64 thresholdMs) override;
    void stop() override;

private:
    XSyncIdleSource() = default;
    // Opens the connection and finds the counter; false, with nothing open, when it cannot.
    bool connectToServer();
    void disconnectFromServer();
    // An alarm at the threshold (waiting for the absence) or below it (waiting for input).
    void arm(bool forInput);
    void readEvents();

    _XDisplay *m_display = nullptr;
    unsigned long m_counter = 0;
    int m_eventBase = 0;
    unsigned long m_alarm = 0;
    qint64 m_thresholdMs = 0;
    bool m_away = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace veltrano
