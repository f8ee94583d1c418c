#pragma once
// The Metal device's sampler states, one per distinct sampling setting of the textures, and the flip of
// viewport and scissor rectangles on targets whose rows run the other way.
#include <cstdint>
#include <cstring>
#include <map>

#include "platform/metal/Metal.h"

// A texture's sampling settings, compared bytewise: four zero bytes, then the filter (0 point, 1 bilinear,
// 2 trilinear), the wrap mode (0 repeat, 1 clamp), the anisotropy level and the flags (bit 0: mip maps;
// bit 1: a shadow map's comparison with the reference, less or equal).
constexpr uint8_t kMetalSamplerCompare = 2;

struct MetalSamplerKey
{
    uint8_t zero[4] = {0, 0, 0, 0};
    uint8_t filter = 0;
    uint8_t wrap = 0;
    uint8_t anisotropy = 0;
    uint8_t flags = 0;
    bool operator<(const MetalSamplerKey& other) const
    {
        return std::memcmp(this, &other, sizeof(*this)) < 0;
    }
};

class MetalSamplerCache
{
public:
    explicit MetalSamplerCache(mtl::Device* device) : m_Device(device) {}
    MetalSamplerCache(const MetalSamplerCache&) = delete;
    MetalSamplerCache& operator=(const MetalSamplerCache&) = delete;
    ~MetalSamplerCache() { Release(); }

    // The cached state for the key, or a new one made from a sampler descriptor of the Metal class table
    // (InitMetalClasses); null when the table has no sampler descriptor class.
    mtl::SamplerState* Get(const MetalSamplerKey& key);
    size_t Count() const { return m_States.size(); }
    void Release();

private:
    mtl::Device* m_Device;
    std::map<MetalSamplerKey, mtl::SamplerState*> m_States;
};

struct MetalRect
{
    int32_t x, y, width, height;
};
// A rectangle on a flipped target of the given height: y' = max(0, min(H - y - h, H - y)) and
// h' = max(0, max(H - y - h, H - y) - y'); x and the width stay.
MetalRect FlipMetalRect(const MetalRect& rect, int32_t targetHeight);
