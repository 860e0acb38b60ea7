/*
 * Initialises fontconfig on a separate thread, which finish() or the destructor joins, whichever
 * comes first.
 */
#include "FontWarmUp.h"

#include <fontconfig/fontconfig.h>

namespace veltrano {

FontWarmUp::FontWarmUp()
    : m_thread([] { FcInit(); })
{
}

FontWarmUp::~FontWarmUp()
{
    finish();
}

void FontWarmUp::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace veltrano
