#pragma once

#include "AppServices.h"

#include <memory>

namespace veltrano {

class InstanceServer;

// Where this platform's session instance is claimed and served; made before the application
// object.
std::unique_ptr<InstanceServer> MakeInstanceServer();

// Process-wide settings (memory, window system, the Qt platform to use) made before the
// application object exists.
void PrepareProcess();

// Builds and owns this platform's implementation of every service the window uses, and says
// on stderr what this display cannot do.
class PlatformServices
{
public:
    PlatformServices();
    ~PlatformServices();
    PlatformServices(const PlatformServices &) = delete;
    PlatformServices &operator=(const PlatformServices &) = delete;

    const AppServices &services() const { return m_services; }
    // A termination signal has come and waits for the event loop (the copy is about to quit).
    bool terminationPending() const;

private:
    struct Owned;
    std::unique_ptr<Owned> m_owned;
    AppServices m_services;
};

} // namespace veltrano
