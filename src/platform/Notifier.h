#pragma once

#include <QString>

namespace veltrano {

// Tells the user something that needs no answer: a desktop notification where a
// notification service answers, else the tray icon's balloon.
class Notifier
{
public:
    virtual ~Notifier() = default;
    virtual void notify(const QString &title, const QString &body) = 0;
};

} // namespace veltrano
