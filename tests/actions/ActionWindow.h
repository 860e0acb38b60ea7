#pragma once

#include "AppServices.h"
#include "ProgramState.h"
#include "Recorders.h"
#include "TestSupport.h"
#include "TfShutDown1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace veltrano::test {

// Closes every modal message box that opens and remembers its text.
class ModalCloser final : public QObject
{
public:
    ModalCloser()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->accept();
            }
        });
        m_poll.start(5);
    }

    QStringList texts;

private:
    QTimer m_poll;
};

// The main window on a fake clock, with the given actions and notifier and recorded sounds.
struct ActionWindow
{
    ActionWindow(SystemActions *actions, Notifier *notifier)
    {
        ResetProgramState();
        AppServices services;
        services.clock = &clock;
        services.timer = &timer;
        services.actions = actions;
        services.alarmSound = &alarm;
        services.reminderSound = &reminder;
        services.notifier = notifier;
        window = std::make_unique<TfShutDown1>(services);
    }
    ~ActionWindow()
    {
        window.reset();
        ResetProgramState();
    }
    ActionWindow(const ActionWindow &) = delete;
    ActionWindow &operator=(const ActionWindow &) = delete;

    bool show() const
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    template<typename T>
    T *control(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }

    // A one-minute countdown, set as a user sets it: minutes first, so that the spinners
    // never both read 0.
    void chooseOneMinute() const
    {
        control<QSpinBox>("seMinute1")->setValue(1);
        control<QSpinBox>("seHour1")->setValue(0);
    }

    // Picks a list entry with the keyboard, as a user does.
    void pick(int index) const
    {
        auto *list = control<QComboBox>("cbxShutdownItem1");
        list->setFocus();
        while (list->currentIndex() < index)
            QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex() > index)
            QTest::keyClick(list, Qt::Key_Up);
    }

    void pressStartOrStop() const
    {
        auto *button = control<QAbstractButton>("rbtnStartOrStop1");
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Lets the fake time run to each moment the countdown's timer waits for, until it stops
    // waiting or limit ticks have passed.
    void runTicks(int limit)
    {
        for (int tick = 0; tick < limit && timer.isArmed(); ++tick) {
            clock.advanceMs(std::max<qint64>(0, timer.armedAt() - clock.bootMs()));
            timer.fireDue();
        }
    }

    FakeClock clock;
    FakeWakeTimer timer{clock};
    RecordingSound alarm;
    RecordingSound reminder;
    std::unique_ptr<TfShutDown1> window;
};

// Entries of the action list.
inline constexpr int AlarmEntry = 0;
inline constexpr int PowerOffEntry = 2;
inline constexpr int LockEntry = 8;

} // namespace veltrano::test
