#pragma once
// The Metal device's state objects: interned blend, depth, stencil and raster descriptions (equal
// descriptions give the same pointer), the translation of the engine's values into Metal's, the cache of
// depth-stencil state objects and the cache of render pipeline states by pipeline key. Pipelines name their
// programs by address, so a program's pipelines leave the cache when the program is destroyed.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "engine/gfx/GfxDeviceTypes.h"
#include "platform/metal/Metal.h"

class GpuProgramMetal;

uint32_t MetalBlendFactor(uint8_t engineFactor);
uint32_t MetalBlendOperation(uint8_t engineOperation);
uint32_t MetalCompareFunction(uint8_t engineFunction);
// The Metal vertex format of a vertex channel word: stream bits 0-7, offset 8-15, format kind 16-23 (0 float,
// 1 half, 2 colour bytes, 3 unsigned bytes), dimension 24-31.
uint32_t MetalVertexFormat(uint32_t channelWord);
constexpr uint32_t MetalChannelWord(uint32_t stream, uint32_t offset, uint32_t kind, uint32_t dimension)
{
    return stream | (offset << 8) | (kind << 16) | (dimension << 24);
}
// The channel that attributes a mesh lacks read: four floats from stream 4.
constexpr uint32_t kMetalDefaultChannel = MetalChannelWord(4, 0, 0, 4);

template <class T> struct BytewiseLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

class MetalStateInterner
{
public:
    const DeviceBlendState* CreateBlendState(const GfxBlendState& d) { return &Intern(m_Blend, d); }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& d) { return &Intern(m_Depth, d); }
    const DeviceStencilState* CreateStencilState(const GfxStencilState& d) { return &Intern(m_Stencil, d); }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& d) { return &Intern(m_Raster, d); }

private:
    template <class D, class S> static const S& Intern(std::map<D, S, BytewiseLess<D>>& map, const D& d)
    {
        auto it = map.find(d);
        if (it == map.end())
            it = map.emplace(d, S{d}).first;
        return it->second;
    }
    std::map<GfxBlendState, DeviceBlendState, BytewiseLess<GfxBlendState>> m_Blend;
    std::map<GfxDepthState, DeviceDepthState, BytewiseLess<GfxDepthState>> m_Depth;
    std::map<GfxStencilState, DeviceStencilState, BytewiseLess<GfxStencilState>> m_Stencil;
    std::map<GfxRasterState, DeviceRasterState, BytewiseLess<GfxRasterState>> m_Raster;
};

// Compared bytewise; zero-filled before the fields are written.
struct MetalDepthStencilKey
{
    const DeviceDepthState* depth;
    const DeviceStencilState* stencil;
    uint8_t invertProjection;
    uint8_t hasDepth;
    uint8_t hasStencil;
    MetalDepthStencilKey() { std::memset(this, 0, sizeof(*this)); }
};

class MetalDepthStencilCache
{
public:
    explicit MetalDepthStencilCache(mtl::Device* device) : m_Device(device) {}
    MetalDepthStencilCache(const MetalDepthStencilCache&) = delete;
    MetalDepthStencilCache& operator=(const MetalDepthStencilCache&) = delete;
    ~MetalDepthStencilCache();
    // The cached state, or a new one labelled "DepthState_#N" (N the states cached before it); with
    // swapFaces the front and back stencil descriptors trade places (older systems drawing flipped).
    mtl::DepthStencilState* Get(const MetalDepthStencilKey& key, bool swapFaces = false);
    size_t Count() const { return m_States.size(); }

private:
    mtl::Device* m_Device;
    std::map<MetalDepthStencilKey, mtl::DepthStencilState*, BytewiseLess<MetalDepthStencilKey>> m_States;
};

// What a draw's pipeline depends on. Compared bytewise; zero-filled before the fields are written.
struct MetalPipelineKey
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const void* vertexDeclaration;
    const DeviceBlendState* blend;
    // Vertex attributes 0 to 15: the channel word each reads (0 for one the program does not take; a word of
    // dimension 0 for a channel the mesh lacks).
    uint32_t attributeChannels[16];
    uint16_t attributeMask;
    uint8_t strides[4];
    uint32_t colorCount;
    uint64_t colorFormats[8];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    uint32_t sampleCount;
    uint8_t depthWrite;
    uint8_t hasStencil;
    uint8_t needsDefaultAttribute;
    MetalPipelineKey() { std::memset(this, 0, sizeof(*this)); }
};

class MetalPipelineCache
{
public:
    explicit MetalPipelineCache(mtl::Device* device) : m_Device(device) {}
    MetalPipelineCache(const MetalPipelineCache&) = delete;
    MetalPipelineCache& operator=(const MetalPipelineCache&) = delete;
    ~MetalPipelineCache();
    // The cached state (null for a combination that failed: it is built and reported once), or a new one.
    mtl::RenderPipelineState* Get(const MetalPipelineKey& key);
    // Drops every pipeline of a program that is being destroyed, so that a later program at the same
    // address never finds them.
    void EvictProgram(const GpuProgramMetal* program);
    size_t Count() const { return m_States.size(); }

private:
    mtl::RenderPipelineState* Build(const MetalPipelineKey& key);
    mtl::Device* m_Device;
    std::map<MetalPipelineKey, mtl::RenderPipelineState*, BytewiseLess<MetalPipelineKey>> m_States;
};
