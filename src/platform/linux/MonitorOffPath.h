#pragma once

#include <QString>

#include <functional>

class QObject;

namespace veltrano {

// What one way of turning the monitors off came to.
struct MonitorOffAttempt
{
    enum class Result {
        Off,     // the monitors are off
        Failed,  // the way is there but refused or broke; reason says why
        NotHere, // the desktop or display server offers no such way; reason may say why
    };
    Result result = Result::NotHere;
    QString reason;

    static MonitorOffAttempt off() { return {Result::Off, {}}; }
    static MonitorOffAttempt failed(QString why) { return {Result::Failed, std::move(why)}; }
    static MonitorOffAttempt notHere(QString why = {}) { return {Result::NotHere, std::move(why)}; }
};

using MonitorOffHandler = std::function<void(const MonitorOffAttempt &)>;

// One way of turning the monitors off (a desktop's service, a display server's extension).
class MonitorOffPath
{
public:
    virtual ~MonitorOffPath() = default;

    // Tries once; done runs exactly once, on context's thread, after turnOff has returned,
    // unless context is destroyed first.
    virtual void turnOff(QObject *context, MonitorOffHandler done) = 0;
};

} // namespace veltrano
