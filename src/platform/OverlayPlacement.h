#pragma once

#include <QRect>
#include <QString>

namespace veltrano {

// For window systems that place windows themselves and ignore a program's positions (sway
// tiles or centres them): keeps the countdown overlay at the bottom-right of the usable area,
// floating above the others, and never lets it take the focus. Where positions are honoured
// there is none.
class OverlayPlacement
{
public:
    virtual ~OverlayPlacement() = default;

    // Before the overlay's window first maps: it must never take the focus.
    virtual void prepare(const QString &title) = 0;
    // After each show, with the overlay's size.
    virtual void place(const QString &title, QSize size) = 0;
};

} // namespace veltrano
