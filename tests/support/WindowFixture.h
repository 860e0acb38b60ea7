#pragma once

#include "ConditionFakes.h"
#include "Recorders.h"
#include "RunModel.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QAbstractButton;
class QWidget;

namespace veltrano {
class AutoStartStore;
class Notifier;
class SystemActions;
class TfMessage1;
class TfShutDown1;
class TrayHostWatch;
} // namespace veltrano

namespace veltrano::test {

// What a user can see of one control.
struct ControlState
{
    QByteArray className;
    QRect geometry; // relative to the parent
    QString text;   // caption, title, entry shown or field text
    bool enabled = false;
    bool shown = false; // not hidden itself (its parent may be)

    friend bool operator==(const ControlState &, const ControlState &) = default;
};

// The text a control shows: a label's or button's caption, a group box's title, the
// selected entry of a list, the text in a spinner or picker.
QString ShownText(const QWidget *widget);

ControlState StateOf(const QWidget *widget);

// Every named control of window (the window itself included), by name.
QMap<QString, ControlState> Snapshot(const QWidget *window);

// The names whose state differs between two snapshots.
QStringList ChangedControls(const QMap<QString, ControlState> &before, const QMap<QString, ControlState> &after);

// One modal message box as the user saw it.
struct Notice
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers every modal box that opens while the event loop runs (a box's own exec() runs
// one): records a message box's caption, text and icon and presses its OK button. Any
// other modal window is rejected and recorded with an empty text.
class NoticeCatcher final : public QObject
{
public:
    explicit NoticeCatcher(QObject *parent = nullptr);

    const QList<Notice> &notices() const { return m_notices; }
    QList<Notice> take();

private:
    void answer();

    QTimer m_poll;
    QList<Notice> m_notices;
};

// Services a test gives the window in place of the fixture's own.
struct WindowServices
{
    SystemActions *actions = nullptr;    // none: the fixture's recording actions
    Notifier *notifier = nullptr;        // none: the fixture's recording notifier
    TrayHostWatch *trayHosts = nullptr;  // where the tray icon learns of hosts; none: always there
    AutoStartStore *autoStart = nullptr; // none: no start-at-log-on store
};

// The main window and the overlay, built as start-up builds them but with a fake clock and
// recording stand-ins for every service.
class WindowFixture
{
public:
    explicit WindowFixture(const WindowServices &given = {});
    ~WindowFixture();
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    FakeClock clock;
    FakeWakeTimer timer{clock};
    RunModel run{clock, &timer};
    RecordingActions actions;
    RecordingSound reminderSound;
    RecordingSound alarmSound;
    RecordingFlasher flasher;
    RecordingActivation activation;
    RecordingNotifier notifier;
    RecordingInhibitor inhibitor;
    RecordingWarningNotifier runWarnings;
    RecordingWarningNotifier alarmWarnings;
    RecordingBlockers blockers;
    NoticeCatcher notices;
    // Runs on a condition: one watch per kind, handed to the run, and the programs on offer.
    FakeConditionWatch programExits;
    FakeConditionWatch userIdle;
    FakeConditionWatch networkQuiet;
    FakeRunningPrograms programs;

    std::unique_ptr<TfShutDown1> window;
    std::unique_ptr<TfMessage1> overlay;

    // A control of either window by its name; aborts the test program when there is none.
    template<typename T>
    T *control(const char *name) const
    {
        return qobject_cast<T *>(find(name));
    }
    QWidget *find(const char *name) const;

    // Shows the main window as start-up does and waits until it is on screen.
    bool showWindow();

    // The window's members beyond its handlers, reached from here alone so that a change of
    // its interface is made in one place.
    void startAlarm() const;
    // Whether a run goes; the at-time target label's minute; the overlay's text width.
    bool running() const;
    const QString &targetMinuteText() const;
    int overlayTextWidth() const;

    // Clicks a button with the left mouse button at its centre.
    static void click(QAbstractButton *button);
    // Runs the application's event loop with action queued in it; the loop's exit status, or 2
    // when nothing ended it within 10 s.
    static int execUntilQuit(const std::function<void()> &action);

    // Moves both clocks by ms, stopping at every moment the wake timer is armed for and
    // firing it there, as the real timer would. Returns how many times it fired.
    int advance(qint64 ms);

    // Moves both clocks one second at a time, n times, firing whatever is due after each step.
    int stepSeconds(int n);

    // Fires the wake timer as long as it is due; returns how many times it fired.
    int fireDue();

    // The armed moment on the clock the timer is armed on, relative to that clock's now;
    // -1 when the timer is not armed.
    qint64 msUntilWake() const;
};

} // namespace veltrano::test
