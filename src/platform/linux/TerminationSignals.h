#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

namespace veltrano {

// SIGTERM, SIGINT and SIGHUP (log-out, Ctrl-C, a closed terminal) reach the window thread as
// a signal of this object instead of killing the process mid-run. The handlers only write the
// signal's number into a pipe; the window thread reads it from its event loop. A signal that
// was ignored when the program started stays ignored.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    Q_DISABLE_COPY_MOVE(TerminationSignals)

    // A signal has come that the event loop has not read yet.
    bool pending() const;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
    QList<int> m_handled;
};

} // namespace veltrano
