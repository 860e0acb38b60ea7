/*
 * Builds the main window and overlay on fake services and gives tests the means to drive and
 * inspect them. The constructor fills the service table from the fixture's own fakes, or from what
 * the test gave for some entries, before either window is made. The stepping methods advance the
 * fake clock and fire the wake timer where it is due, while modal boxes are answered from a
 * polling timer whenever an event loop runs. Snapshots of the controls are keyed by object name,
 * so two of them can be compared.
 */
#include "WindowFixture.h"

#include "AppServices.h"
#include "TfMessage1.h"
#include "TfShutDown1.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace std::chrono_literals;

namespace veltrano::test {

QString ShownText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->title();
    if (const auto *list = qobject_cast<const QComboBox *>(widget))
        return list->currentText();
    if (const auto *field = qobject_cast<const QAbstractSpinBox *>(widget))
        return field->text();
    return {};
}

ControlState StateOf(const QWidget *widget)
{
    return {widget->metaObject()->className(), widget->geometry(), ShownText(widget), widget->isEnabled(),
            !widget->isHidden()};
}

QMap<QString, ControlState> Snapshot(const QWidget *window)
{
    QMap<QString, ControlState> states;
    states.insert(window->objectName(), StateOf(window));
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (const QWidget *child : children) {
        // Parts of compound controls (a spinner's line edit) carry no name or Qt's own.
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
            states.insert(child->objectName(), StateOf(child));
    }
    return states;
}

QStringList ChangedControls(const QMap<QString, ControlState> &before, const QMap<QString, ControlState> &after)
{
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // A name missing from before yields a default ControlState, whose empty class name matches
        // no real control, so a control that appeared counts as changed.
        if (before.value(it.key()) != it.value())
            changed << it.key();
    }
    // The loop above walks only the later snapshot, so controls that vanished are added here; no
    // name can come from both loops.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changed << it.key();
    }
    return changed;
}

NoticeCatcher::NoticeCatcher(QObject *parent)
    : QObject(parent)
{
    // A box's exec() blocks its caller but still runs timers, so polling every 5 ms reaches the
    // box from inside its own loop.
    m_poll.setInterval(5ms);
    connect(&m_poll, &QTimer::timeout, this, &NoticeCatcher::answer);
    m_poll.start();
}

QList<Notice> NoticeCatcher::take()
{
    return std::exchange(m_notices, {});
}

void NoticeCatcher::answer()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        m_notices.append({box->windowTitle(), box->text(), box->icon()});
        if (QAbstractButton *ok = box->button(QMessageBox::Ok)) {
            ok->click();
            return;
        }
        // Without an OK button the box must still be closed, or its exec() would not return.
        box->reject();
        return;
    }
    m_notices.append({modal->windowTitle(), {}, QMessageBox::NoIcon});
    modal->close();
}

WindowFixture::WindowFixture(const WindowServices &given)
{
    AppServices services;
    services.clock = &clock;
    services.timer = &timer;
    services.actions = given.actions ? given.actions : &actions;
    services.reminderSound = &reminderSound;
    services.alarmSound = &alarmSound;
    services.flasher = &flasher;
    services.windowActivation = &activation;
    services.executablePath = QCoreApplication::applicationFilePath();
    services.notifier = given.notifier ? given.notifier : &notifier;
    services.sleepInhibitor = &inhibitor;
    services.runWarningNotifier = &runWarnings;
    services.alarmWarningNotifier = &alarmWarnings;
    services.actionBlockers = &blockers;
    services.trayHosts = given.trayHosts;
    services.autoStart = given.autoStart;
    services.run = &run;
    services.conditionWatches = {&programExits, &userIdle, &networkQuiet};
    services.runningPrograms = &programs;
    run.setConditionWatches(services.conditionWatches);

    // Start-up order: the main window, then the overlay.
    window = std::make_unique<TfShutDown1>(services);
    overlay = std::make_unique<TfMessage1>();
    window->setOverlay(overlay.get());
}

WindowFixture::~WindowFixture()
{
    // Both windows go here, before the members are destroyed, so the clock, timer, run and
    // recorders handed to the main window still exist while it is torn down.
    overlay.reset();
    window.reset();
}

bool WindowFixture::running() const
{
    return run.isRunning();
}

const QString &WindowFixture::targetMinuteText() const
{
    return window->TargetMinuteText();
}

int WindowFixture::overlayTextWidth() const
{
    return overlay->OverlayTextWidth();
}

QWidget *WindowFixture::find(const char *name) const
{
    const QString wanted = QLatin1String(name);
    // findChild() looks only at descendants, so each top window's own name is checked first. The
    // main window is searched before the overlay and wins if both hold the name.
    for (QWidget *top : {static_cast<QWidget *>(window.get()), static_cast<QWidget *>(overlay.get())}) {
        if (top->objectName() == wanted)
            return top;
        if (auto *child = top->findChild<QWidget *>(wanted))
            return child;
    }
    std::fprintf(stderr, "no control named %s\n", name);
    std::abort();
}

bool WindowFixture::showWindow()
{
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

void WindowFixture::startAlarm() const
{
    window->StartAlarm();
}

int WindowFixture::execUntilQuit(const std::function<void()> &action)
{
    // Queued rather than called, so that action runs inside exec() and can end that loop; a quit
    // requested before exec() would have no effect.
    QTimer::singleShot(0, qApp, action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
    guard.start(10'000);
    return QApplication::exec();
}

void WindowFixture::click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

qint64 WindowFixture::msUntilWake() const
{
    if (!timer.isArmed())
        return -1;
    const qint64 current = timer.armedOnBootClock() ? clock.bootMs() : clock.now().toMSecsSinceEpoch();
    return timer.armedAt() - current;
}

int WindowFixture::fireDue()
{
    // A timer that keeps re-arming itself for a moment already passed would spin forever.
    constexpr int Limit = 100;
    int fired = 0;
    while (fired < Limit && timer.fireDue())
        ++fired;
    if (fired == Limit)
        std::fputs("the wake timer keeps firing without time passing\n", stderr);
    return fired;
}

int WindowFixture::advance(qint64 ms)
{
    int fired = 0;
    qint64 remaining = ms;
    for (;;) {
        fired += fireDue();
        if (remaining <= 0)
            break;
        qint64 step = remaining;
        // Stops at the armed moment if it comes first: advance(10'000) with the timer 3'000 ms off
        // steps 3'000, fires, then goes on with the 7'000 left, stopping again if firing re-armed
        // it. A moment that is not ahead sets no limit, so the loop ends even when fireDue() gave
        // up.
        if (const qint64 until = msUntilWake(); until > 0 && until < step)
            step = until;
        clock.advanceMs(step);
        remaining -= step;
    }
    return fired;
}

int WindowFixture::stepSeconds(int n)
{
    // Unlike advance(), this does not stop within a second: a timer due after 1'500 ms fires at
    // 2'000.
    int fired = 0;
    for (int i = 0; i < n; ++i) {
        clock.advanceMs(1000);
        fired += fireDue();
    }
    return fired;
}

} // namespace veltrano::test
