#pragma once

#include <QString>

#include <functional>

namespace veltrano {

// Tells the user something that needs no answer: a desktop notification where a
// notification service answers, else the fallback (the tray icon's balloon).
class Notifier
{
public:
    using Fallback = std::function<void(const QString &title, const QString &body)>;

    virtual ~Notifier() = default;
    virtual void notify(const QString &title, const QString &body) = 0;

    // Where a notice goes when no notification service takes it.
    void setFallback(Fallback fallback) { m_fallback = std::move(fallback); }

protected:
    void fallBack(const QString &title, const QString &body) const
    {
        if (m_fallback)
            m_fallback(title, body);
    }

private:
    Fallback m_fallback;
};

} // namespace veltrano
