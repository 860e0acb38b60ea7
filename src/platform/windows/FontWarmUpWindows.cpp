#include "FontWarmUp.h"

namespace veltrano {

// Windows keeps its font list in the system; there is nothing to read ahead.
FontWarmUp::FontWarmUp() = default;

FontWarmUp::~FontWarmUp() = default;

void FontWarmUp::finish()
{
}

} // namespace veltrano
