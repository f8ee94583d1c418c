#pragma once
// A vertex declaration cache whose declarations remember the layout they were made for, and which counts
// what it creates and destroys.
#include <atomic>

#include "engine/gfx/programs/VertexDeclaration.h"

namespace gfx_programs_test
{

class LayoutDeclaration : public VertexDeclaration
{
public:
    explicit LayoutDeclaration(const VertexChannelsLayout& layout) : layout(layout) {}
    const VertexChannelsLayout layout;
};

class CountingDeclarationCache : public VertexDeclarationCache
{
public:
    ~CountingDeclarationCache() override { ClearVertexDeclarations(); }

    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    // When set, creation fails (answers null).
    std::atomic<bool> failCreation{false};

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        if (failCreation.load())
            return nullptr;
        created.fetch_add(1);
        return new LayoutDeclaration(layout);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        destroyed.fetch_add(1);
        delete declaration;
    }
};

// A layout whose bytes all derive from `key`, so distinct keys give distinct layouts.
inline VertexChannelsLayout MakeLayout(uint32_t key)
{
    VertexChannelsLayout layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint32_t v = key * 2654435761u + (uint32_t)c * 40503u;
        layout.channels[c] =
            ChannelInfo{(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
    }
    return layout;
}

} // namespace gfx_programs_test
