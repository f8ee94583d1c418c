/*
 * Makes a Metal sampler state at the first request for a key and hands out the same one
 * afterwards, owning it until Release, and mirrors rectangles for targets whose rows run the other
 * way.
 */
#include "engine/gfxdevices/metal/MetalSamplers.h"

#include <algorithm>
#include <cstdio>

#include "engine/gfxdevices/metal/MetalCaps.h"

mtl::SamplerState* MetalSamplerCache::Get(const MetalSamplerKey& key)
{
    auto it = m_States.find(key);
    if (it != m_States.end())
        return it->second;
    const mtl::Class* descriptorClass = GetMetalClasses().samplerDescriptor;
    if (descriptorClass == nullptr || m_Device == nullptr)
        return nullptr;
    mtl::Ref<mtl::SamplerDescriptor> desc = mtl::Ref<mtl::SamplerDescriptor>::Adopt(
        static_cast<mtl::SamplerDescriptor*>(descriptorClass->newObject()));
    const uint32_t filter = key.filter == 0 ? 0u : 1u;
    desc->setMinFilter(filter);
    desc->setMagFilter(filter);
    // Filters 1 and 2 share linear minification and magnification; they differ here, where 2 also
    // blends between mip levels.
    desc->setMipFilter(key.filter == 2 ? 2u : 1u);
    if (key.anisotropy != 0)
        desc->setMaxAnisotropy(std::min<uint32_t>(key.anisotropy, 16u));
    const uint32_t address = key.wrap == 0 ? 2u : 0u; // repeat, clamp to edge
    desc->setRAddressMode(address);
    desc->setTAddressMode(address);
    desc->setSAddressMode(address);
    if ((key.flags & kMetalSamplerCompare) != 0)
        desc->setCompareFunction(3); // less or equal: lit where the stored depth is not nearer
    char label[48];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", int(key.filter), int(key.wrap));
    desc->setLabel(label);
    mtl::SamplerState* state = m_Device->newSamplerStateWithDescriptor(desc.Get());
    if (state != nullptr)
        state->setLabel(label);
    // A null state is stored too, so a key that failed is not tried again until Release.
    m_States.emplace(key, state);
    return state;
}

void MetalSamplerCache::Release()
{
    for (auto& [key, state] : m_States)
        if (state != nullptr)
            state->release();
    m_States.clear();
}

// Target height 100, y = 10 and height 20 give bottom 70 and top 90, so y' = 70 and the height
// stays 20. A negative height comes out positive through min and max; y = 90 with height 20 is cut
// to rows 0 to 9.
MetalRect FlipMetalRect(const MetalRect& rect, int32_t targetHeight)
{
    const int32_t bottom = targetHeight - rect.y - rect.height;
    const int32_t top = targetHeight - rect.y;
    const int32_t y = std::max(0, std::min(bottom, top));
    const int32_t height = std::max(0, std::max(bottom, top) - y);
    return MetalRect{rect.x, y, rect.width, height};
}
