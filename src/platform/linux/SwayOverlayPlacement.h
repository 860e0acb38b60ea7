#pragma once

#include "OverlayPlacement.h"

namespace veltrano {

// sway: the overlay found by this process's id and its title, made floating, borderless and
// sticky, moved to the bottom-right corner of the focused workspace's area (the output less
// its bars), and never focused (no_focus).
class SwayOverlayPlacement final : public OverlayPlacement
{
public:
    void prepare(const QString &title) override;
    void place(const QString &title, QSize size) override;

    // The command that puts a window of size at the bottom-right corner of area.
    static QByteArray placeCommand(const QString &criteria, QRect area, QSize size);
};

} // namespace veltrano
