#pragma once

#include "WarningNotifier.h"

#include <chrono>
#include <optional>

class QDBusPendingCall;

namespace veltrano {

// The warning's notification with two buttons over org.freedesktop.Notifications on the
// session bus. At each warning's first show the server is asked what it draws: one without
// buttons (no "actions", or dunst and mako, which list them but draw none), one that does not
// answer and one that refuses the notice leave the warning window alone, said once on
// veltrano.notify.
class DesktopWarningNotifier final : public WarningNotifier
{
    Q_OBJECT

public:
    // iconName: the program's icon by its theme name, i.e. its application id. answerTimeout:
    // how long the server may take over each call.
    DesktopWarningNotifier(QString appName, QString iconName,
                           std::chrono::milliseconds answerTimeout = std::chrono::seconds(3),
                           QObject *parent = nullptr);
    ~DesktopWarningNotifier() override;

    void show(const WarningNotice &notice) override;
    void close() override;

    enum class Phase {
        Idle,    // no warning
        Asking,  // the server's capabilities asked
        Sending, // a Notify on its way
        Shown,
        Silent, // this warning shows no notification: no buttons there, refused, or dismissed
    };
    Phase phase() const { return m_phase; }
    // The server's id of the notification shown; 0 when none.
    quint32 shownId() const { return m_id; }

private Q_SLOTS:
    void takeAction(uint id, const QString &key);
    void takeClosed(uint id);

private:
    struct Probe;
    void ask();
    void decide(const Probe &probe);
    void send(quint32 replacesId);
    void takeNotifyReply(const QDBusPendingCall &call);
    void update();
    void closeOnServer(quint32 id);
    void stayAlone(const QString &reason);

    QString m_appName;
    QString m_iconName;
    int m_timeoutMs;
    // What the program shows now; none between warnings.
    std::optional<WarningNotice> m_wanted;
    // The text of the notification on the server, or on its way there.
    WarningNotice m_sent;
    Phase m_phase = Phase::Idle;
    // Counts the warnings: answers to an earlier one's calls are stale.
    quint64 m_warning = 0;
    quint32 m_id = 0;
    // GNOME Shell drops the buttons of a notification replaced in place.
    bool m_replacesInPlace = true;
    bool m_answered = false;
    QString m_saidReason;
};

} // namespace veltrano
