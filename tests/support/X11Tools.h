#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace veltrano::test {

// What an X11 command-line tool (xprop, xdotool) prints; empty when it is missing or fails.
QString X11Tool(const QString &tool, const QStringList &args);

// One property of the window's native window of this moment, as xprop prints it.
QString WindowProperty(const QWidget &widget, const QString &property);

// The window's _NET_WM_STATE as xprop prints it.
QString NetWmState(const QWidget &widget);

// Waits until the window manager has let go of a hidden window, as it has long before a user's
// next double-click: it drops the window's states then, and a window shown again before that
// could lose the states it sets.
bool WaitWithdrawn(const QWidget &widget);

} // namespace veltrano::test
