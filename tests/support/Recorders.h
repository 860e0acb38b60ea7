#pragma once

#include "ActionBlockers.h"
#include "Notifier.h"
#include "ScreenFlasher.h"
#include "SleepInhibitor.h"
#include "SoundPlayer.h"
#include "SystemActions.h"
#include "WarningNotifier.h"
#include "WindowActivation.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <utility>

namespace veltrano::test {

// Records what the window asks of the operating system instead of doing it, and stands in
// for a backend's answers.
class RecordingActions final : public SystemActions
{
public:
    void perform(ActionKind kind) override
    {
        performed.append(kind);
        if (onPerform)
            onPerform(kind);
    }
    void checkAvailability(ActionKind kind) override { checked.append(kind); }

    void reportFailure(ActionKind kind, const QString &reason) { Q_EMIT failed(kind, reason); }
    void reportUnavailable(ActionKind kind, const QString &reason) { Q_EMIT unavailable(kind, reason); }

    QList<ActionKind> performed;
    QList<ActionKind> checked;
    // Looks at the caller's state at the moment of the call.
    std::function<void(ActionKind)> onPerform;
};

class RecordingSound final : public SoundPlayer
{
public:
    void play(bool loop) override
    {
        ++plays;
        looping = loop;
        playing = true;
        if (onPlay)
            onPlay();
    }
    void stop() override
    {
        ++stops;
        playing = false;
    }
    bool isPlaying() const override { return playing; }

    int plays = 0;
    int stops = 0;
    bool looping = false;
    bool playing = false;
    // Looks at the caller's state at the moment the sound starts.
    std::function<void()> onPlay;
};

class RecordingFlasher final : public ScreenFlasher
{
public:
    void flash() override { ++flashes; }

    int flashes = 0;
};

// Records what the window holds off: whether a hold is in force, and each hold's reason.
class RecordingInhibitor final : public SleepInhibitor
{
public:
    void hold(const QString &reason) override
    {
        held = true;
        reasons << reason;
    }
    void release() override { held = false; }

    bool held = false;
    QStringList reasons;
};

// Records each notice the window hands to the desktop, as "title|body".
class RecordingNotifier final : public Notifier
{
public:
    void notify(const QString &title, const QString &body) override { notices << title + u'|' + body; }

    QStringList notices;
};

// Records each warning notice shown and each close; press() is the user's click on a button.
class RecordingWarningNotifier final : public WarningNotifier
{
public:
    void show(const WarningNotice &notice) override
    {
        shown << notice;
        open = true;
    }
    void close() override
    {
        ++closes;
        open = false;
    }
    void press(const QString &key) { Q_EMIT answered(key); }

    QList<WarningNotice> shown;
    int closes = 0;
    bool open = false;
};

// Records each question about what holds an action back and keeps it until answer().
class RecordingBlockers final : public ActionBlockers
{
public:
    void list(ActionKind action, QObject *context, std::function<void(const QStringList &)> done) override
    {
        asked << action;
        m_pending.append({context, std::move(done)});
    }
    // Answers every open question, as a backend would: never to an asker that is gone.
    void answer(const QStringList &blockers)
    {
        const auto pending = std::exchange(m_pending, {});
        for (const auto &[context, done] : pending) {
            if (context)
                done(blockers);
        }
    }

    QList<ActionKind> asked;

private:
    QList<std::pair<QPointer<QObject>, std::function<void(const QStringList &)>>> m_pending;
};

// Records each request to bring the window back, with the launch's activation, and brings it
// back as Qt alone does.
class RecordingActivation final : public WindowActivation
{
public:
    void bringToUser(QWindow *window, const QString &activation) override
    {
        requests << activation;
        QtWindowActivation().bringToUser(window, activation);
    }

    QStringList requests;
};

} // namespace veltrano::test
