#pragma once

#include <QObject>
#include <QString>

namespace veltrano {

// What a warning notification says, and its two answers under ASCII keys.
struct WarningNotice
{
    QString summary;
    QString body;
    QString firstKey; // e.g. "postpone"
    QString firstLabel;
    QString secondKey; // e.g. "cancel"
    QString secondLabel;

    friend bool operator==(const WarningNotice &, const WarningNotice &) = default;
};

// The last minute's desktop notification with two buttons, where the notification server draws
// them; elsewhere it shows nothing and the program's own warning window stands alone. One
// object per subject (the run, the ringing alarm).
class WarningNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Shows the notice, or updates the one shown when its text changed (never a new one for
    // the same text).
    virtual void show(const WarningNotice &notice) = 0;
    // Takes the notice away; nothing shown, nothing done.
    virtual void close() = 0;

Q_SIGNALS:
    // The user pressed one of the notice's buttons: its key.
    void answered(const QString &key);
};

} // namespace veltrano
