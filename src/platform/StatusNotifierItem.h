#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

namespace veltrano {

// One entry of the icon's menu as a host draws it; the id comes back when it is clicked.
struct TrayMenuEntry
{
    int id = 0;
    QString label;

    friend bool operator==(const TrayMenuEntry &, const TrayMenuEntry &) = default;
};

// The program's own StatusNotifierItem with its menu, served on the session bus and offered to
// the panel's watcher. Served by the program rather than by Qt: Qt picks its kind of icon once
// per process and its item answers any caller, where this one answers the user alone.
class StatusNotifierItem : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void setIcon(const QImage &frame) = 0;
    virtual void setToolTip(const QString &text) = 0;
    virtual void setMenu(const QList<TrayMenuEntry> &entries) = 0;
    // Serves the item under a new name and registers it with the watcher; withdraw() ends it
    // for the hosts (its name leaves the bus).
    virtual void offer() = 0;
    virtual void withdraw() = 0;
    virtual bool offered() const = 0;

Q_SIGNALS:
    // The host's primary gesture (Activate).
    void activated();
    void secondaryActivated();
    // A host that draws no menu of its own asks for the program's at that place.
    void contextMenuRequested(const QPoint &place);
    // The menu's entry of that id was clicked.
    void entryClicked(int id);
};

} // namespace veltrano
