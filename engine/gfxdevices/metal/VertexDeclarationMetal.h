#pragma once
// The Metal device's vertex declarations: a copy of the eight-channel layout each was made for, handed out
// by the device's cache (one declaration per layout), and the channel word the pipeline code reads.
#include <cstdint>

#include "engine/gfx/programs/VertexDeclaration.h"

class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelsLayout& layout) : m_Layout(layout) {}
    const VertexChannelsLayout& Layout() const { return m_Layout; }
    // The channel as one word: stream bits 0-7, offset 8-15, format kind 16-23, dimension 24-31 (0 when the
    // layout has no such channel).
    uint32_t ChannelWord(int32_t channel) const;

private:
    VertexChannelsLayout m_Layout;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override { ClearVertexDeclarations(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        return new VertexDeclarationMetal(layout);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};
