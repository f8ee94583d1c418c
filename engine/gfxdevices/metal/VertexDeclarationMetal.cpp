/*
 * Packs a layout channel into one word, a byte per field.
 */
#include "engine/gfxdevices/metal/VertexDeclarationMetal.h"

uint32_t VertexDeclarationMetal::ChannelWord(int32_t channel) const
{
    if (channel < 0 || channel >= kShaderChannelCount)
        return 0;
    // Stream 0, offset 12, format 2, dimension 4 give 0x04020C00.
    const ChannelInfo& c = m_Layout.channels[channel];
    return uint32_t(c.stream) | (uint32_t(c.offset) << 8) | (uint32_t(c.format) << 16) |
           (uint32_t(c.dimension) << 24);
}
