#pragma once

#include "WindowFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSpinBox>
#include <QTest>

#include <algorithm>

namespace veltrano::test {

// Entries of the action list.
inline constexpr int AlarmEntry = 0;
inline constexpr int PowerOffEntry = 2;
inline constexpr int LockEntry = 8;

// A one-minute countdown, set as a user sets it: minutes first, so that the spinners never
// both read 0.
inline void ChooseOneMinute(const WindowFixture &f)
{
    f.control<QSpinBox>("seMinute1")->setValue(1);
    f.control<QSpinBox>("seHour1")->setValue(0);
}

// Picks a list entry with the keyboard, as a user does.
inline void Pick(const WindowFixture &f, int index)
{
    auto *list = f.control<QComboBox>("cbxShutdownItem1");
    list->setFocus();
    while (list->currentIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index)
        QTest::keyClick(list, Qt::Key_Up);
}

inline void PressStartOrStop(const WindowFixture &f)
{
    WindowFixture::click(f.control<QAbstractButton>("rbtnStartOrStop1"));
}

// Lets the fake time run to each moment the countdown's timer waits for, until it stops
// waiting or limit ticks have passed.
inline void RunTicks(WindowFixture &f, int limit)
{
    for (int tick = 0; tick < limit && f.timer.isArmed(); ++tick) {
        f.clock.advanceMs(std::max<qint64>(0, f.timer.armedAt() - f.clock.bootMs()));
        f.timer.fireDue();
    }
}

} // namespace veltrano::test
