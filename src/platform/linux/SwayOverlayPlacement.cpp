/*
 * Places the overlay through sway's IPC, with requests that wait for their replies. A no_focus
 * rule goes out first, from prepare; place then makes the window floating, reads back the size
 * sway gave it and moves it to the corner. Until sway accepts the floating command, the whole
 * attempt is repeated from a timer.
 */
#include "SwayOverlayPlacement.h"

#include "SwayIpc.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace veltrano {
namespace {

// The process id keeps other programs' windows out, and the anchors keep out titles that merely
// contain this one.
QString Criteria(const QString &title)
{
    return QStringLiteral("[pid=%1 title=\"^%2$\"]").arg(QCoreApplication::applicationPid()).arg(title);
}

std::optional<QRect> FocusedWorkspaceArea()
{
    const std::optional<QByteArray> reply = SwayRequest(swayipc::GetWorkspaces, {});
    if (!reply)
        return std::nullopt;
    for (const QJsonValue &value : QJsonDocument::fromJson(*reply).array()) {
        const QJsonObject workspace = value.toObject();
        if (!workspace.value(QLatin1String("focused")).toBool())
            continue;
        const QJsonObject rect = workspace.value(QLatin1String("rect")).toObject();
        return QRect(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
                     rect.value(QLatin1String("width")).toInt(), rect.value(QLatin1String("height")).toInt());
    }
    return std::nullopt;
}

// The size sway gave the window: at least its floating minimum, which may exceed ours.
std::optional<QSize> SizeInTree(const QJsonObject &node, const QString &title)
{
    // Depth first from the given node, tiled children before floating ones; the first node with
    // both this process's id and the exact title wins.
    if (node.value(QLatin1String("pid")).toInteger() == QCoreApplication::applicationPid()
        && node.value(QLatin1String("name")).toString() == title) {
        const QJsonObject rect = node.value(QLatin1String("rect")).toObject();
        return QSize(rect.value(QLatin1String("width")).toInt(), rect.value(QLatin1String("height")).toInt());
    }
    for (const char *children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(QLatin1String(children)).toArray()) {
            if (const std::optional<QSize> size = SizeInTree(child.toObject(), title))
                return size;
        }
    }
    return std::nullopt;
}

// No reply, an unreadable one or an empty list counts as failure, as does one failed result among
// several.
bool Succeeded(const std::optional<QByteArray> &reply)
{
    const QJsonArray results = reply ? QJsonDocument::fromJson(*reply).array() : QJsonArray();
    if (results.isEmpty())
        return false;
    for (const QJsonValue &result : results) {
        if (!result.toObject().value(QLatin1String("success")).toBool())
            return false;
    }
    return true;
}

// sway knows the window only once it has mapped it: tried again a few times, briefly.
void TryPlace(const QString &title, QSize size, int left)
{
    // Read anew at each attempt, so a change of focus between tries is followed. Without an area
    // there is no retry.
    const std::optional<QRect> area = FocusedWorkspaceArea();
    if (!area)
        return;
    const QString criteria = Criteria(title);
    const QByteArray floating = (criteria + QStringLiteral(" floating enable, border none, sticky enable")).toUtf8();
    if (Succeeded(SwayRequest(swayipc::RunCommand, floating))) {
        // Asked after floating is enabled, since that may change the size, and before the move,
        // whose position depends on it.
        const std::optional<QByteArray> tree = SwayRequest(swayipc::GetTree, {});
        const std::optional<QSize> given =
            tree ? SizeInTree(QJsonDocument::fromJson(*tree).object(), title) : std::nullopt;
        // Falls back to the requested size when the tree does not show the window.
        SwayRequest(swayipc::RunCommand, SwayOverlayPlacement::placeCommand(criteria, *area, given.value_or(size)));
        return;
    }
    // Started with 10 left, this makes at most eleven attempts with 50 ms pauses, then gives up
    // and leaves the window where it is.
    if (left > 0)
        QTimer::singleShot(50, qApp, [title, size, left] { TryPlace(title, size, left - 1); });
}

} // namespace

QByteArray SwayOverlayPlacement::placeCommand(const QString &criteria, QRect area, QSize size)
{
    // An area at 1920,30 of 1920 by 1050 and a window of 300 by 100 give x 3540 and y 980.
    const int x = area.x() + area.width() - size.width();
    const int y = area.y() + area.height() - size.height();
    return QStringLiteral("%1 move absolute position %2 %3").arg(criteria).arg(x).arg(y).toUtf8();
}

void SwayOverlayPlacement::prepare(const QString &title)
{
    // sway applies no_focus when a window is mapped, so this must be sent before the overlay is
    // shown.
    SwayRequest(swayipc::RunCommand, QStringLiteral("no_focus %1").arg(Criteria(title)).toUtf8());
}

void SwayOverlayPlacement::place(const QString &title, QSize size)
{
    TryPlace(title, size, 10);
}

} // namespace veltrano
