#pragma once

#include "ScreenFlasher.h"

#include <QObject>
#include <QTimer>
#include <QWidget>

#include <array>

namespace veltrano {

// The screen-border flash drawn with four thin edge windows around the primary screen:
// they need no compositor, take no input and leave the screen as it was when they vanish.
class ScreenFrameFlasher final : public QObject, public ScreenFlasher
{
    Q_OBJECT

public:
    explicit ScreenFrameFlasher(QObject *parent = nullptr);
    ~ScreenFrameFlasher() override;

    void flash() override;

    // Which frame is showing: 0 none, 1 red, 2 green.
    int phase() const { return m_phase; }

private:
    void showPhase(int phase);

    std::array<QWidget *, 4> m_edges{};
    QTimer m_step;
    int m_phase = 0;
};

} // namespace veltrano
