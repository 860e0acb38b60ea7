#pragma once

namespace veltrano {

// Flashes a 3-pixel frame around the primary screen: red, green after 100 ms, gone after
// another 100 ms. Returns at once; clicks pass through the frame.
class ScreenFlasher
{
public:
    virtual ~ScreenFlasher() = default;
    virtual void flash() = 0;
};

// Where no frame can be put at the screen's edges: nothing flashes.
class NoScreenFlash final : public ScreenFlasher
{
public:
    void flash() override {}
};

} // namespace veltrano
