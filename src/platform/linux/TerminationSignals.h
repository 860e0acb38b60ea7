#pragma once

#include <QObject>

class QSocketNotifier;

namespace veltrano {

// SIGTERM, SIGINT and SIGHUP (log-out, Ctrl-C, a closed terminal) reach the window thread as
// a signal of this object instead of killing the process mid-run. The handlers only write the
// signal's number into a pipe; the window thread reads it from its event loop.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    Q_DISABLE_COPY_MOVE(TerminationSignals)

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace veltrano
