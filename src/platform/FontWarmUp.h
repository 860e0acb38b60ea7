#pragma once

#include <thread>

namespace veltrano {

// Reads the desktop's font configuration on a thread of its own while the application object is
// made. The first text laid out would read it anyway, on the window's thread; a fifth of the
// start-up's work overlaps the connection to the display instead. finish() waits for it.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    void finish();

private:
    std::thread m_thread;
};

} // namespace veltrano
