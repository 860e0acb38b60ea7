#pragma once

namespace veltrano {

// A countdown as the two spinners hold it (the minute spinner goes up to 60).
struct CountdownInput
{
    int hours = 0;
    int minutes = 0;

    friend bool operator==(const CountdownInput &, const CountdownInput &) = default;
};

} // namespace veltrano
