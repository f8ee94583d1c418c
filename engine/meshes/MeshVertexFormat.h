#pragma once
// Vertex formats: one shared record per distinct channel layout, each caching the device's vertex
// declaration per requested channel mask (and extra-stream format). A missing texture-coordinate set a pass
// reads aliases the nearest lower set the layout has; a missing channel the device needs bound reads one of
// the device's two constant default streams. Fixed layouts known at start-up are StaticVertexFormat
// requests, resolved once the device exists.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/gfx/GfxDeviceTypes.h"

class MeshVertexFormat
{
public:
    // A record outside the manager (identifier 0): the dynamic batches' one-stream layouts.
    explicit MeshVertexFormat(const VertexChannelsLayout& layout) : MeshVertexFormat(0, layout, false) {}
    MeshVertexFormat(uint32_t identifier, const VertexChannelsLayout& layout, bool realDevice);

    uint32_t GetIdentifier() const { return m_Identifier; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    const VertexChannelsLayout& GetLayout() const { return m_Layout; }
    // Highest stream index of a present channel plus one (1 when none is present).
    uint32_t GetStreamCount() const;
    // The declaration of this layout (followed by the extra format's streams) for a pass reading `mask`.
    VertexDeclaration* GetVertexDeclaration(uint32_t mask, const MeshVertexFormat* extra = nullptr) const;
    // The eight channels the declaration is made from (what GetVertexDeclaration asks the device for).
    VertexChannelsLayout BuildDeclarationLayout(uint32_t mask, const MeshVertexFormat* extra) const;
    size_t GetCachedDeclarationCount() const { return m_Cache.size(); }

private:
    uint32_t m_Identifier;
    uint32_t m_AvailableChannels = 0;
    VertexChannelsLayout m_Layout;
    // Sorted by key as a signed 64-bit integer: mask | (extra identifier << 32).
    mutable std::vector<std::pair<int64_t, VertexDeclaration*>> m_Cache;
    // The same entries without an extra format, by channel mask (0 to 255): one load per hit. Made on the
    // first declaration.
    mutable std::vector<VertexDeclaration*> m_ByMask;
    // The declaration caches' destroy generation the entries were made in (a destroyed device's entries
    // are dropped).
    mutable uint32_t m_CacheGeneration = 0;
    bool m_RealDevice;
};

class MeshVertexFormatManager
{
public:
    // The record of exactly this layout, made on first request.
    MeshVertexFormat* GetMeshVertexFormat(const VertexChannelsLayout& layout);
    MeshVertexFormat* GetMeshVertexFormat(const ChannelInfo channels[kShaderChannelCount]);
    size_t GetFormatCount() const;

private:
    struct Impl;
    Impl& GetImpl();
    Impl* m_Impl = nullptr;
};

MeshVertexFormatManager& GetMeshVertexFormatManager();

// A fixed one-stream layout (default channel formats) requested at static initialisation.
class StaticVertexFormat
{
public:
    explicit StaticVertexFormat(uint32_t mask);
    uint32_t GetMask() const { return m_Mask; }
    // Null until ResolveStaticVertexFormats has run.
    MeshVertexFormat* GetFormat() const { return m_Format; }

private:
    friend void ResolveStaticVertexFormats();
    uint32_t m_Mask;
    MeshVertexFormat* m_Format = nullptr;
};

// Called once by the graphics start-up after the device exists.
void ResolveStaticVertexFormats();

// The extra stream of a mesh renderer's normals-only buffer.
extern StaticVertexFormat kNormalOnlyVertexFormat;
// Line and sprite vertices: position, colour and UV0, with normals and/or tangents.
extern StaticVertexFormat kPositionColorUV0VertexFormat;
extern StaticVertexFormat kPositionNormalColorUV0VertexFormat;
extern StaticVertexFormat kPositionColorUV0TangentVertexFormat;
extern StaticVertexFormat kPositionNormalColorUV0TangentVertexFormat;
