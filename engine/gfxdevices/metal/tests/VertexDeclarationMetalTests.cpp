// The Metal device's vertex declarations: one per layout from its cache, and the channel words the pipeline
// code reads from them.
#include "engine/gfxdevices/metal/MetalStates.h"
#include "engine/gfxdevices/metal/VertexDeclarationMetal.h"

#include <gtest/gtest.h>

TEST(VertexDeclarationMetal, OneDeclarationPerLayoutAndItsChannelWords)
{
    VertexChannelsLayout layout;
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};  // position: stream 0, float3
    layout.channels[2] = ChannelInfo{1, 12, 2, 4}; // colour: stream 1 at byte 12, four bytes
    VertexChannelsLayout other = layout;
    other.channels[2].offset = 16;
    VertexDeclarationCacheMetal cache;
    auto* a = static_cast<VertexDeclarationMetal*>(cache.GetVertexDeclaration(layout));
    auto* b = static_cast<VertexDeclarationMetal*>(cache.GetVertexDeclaration(other));
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(cache.GetVertexDeclaration(layout), a);
    cache.FlushPendingVertexDeclarations();
    EXPECT_EQ(cache.GetVertexDeclaration(layout), a);
    EXPECT_EQ(cache.GetPublishedCount(), 2u);
    EXPECT_EQ(a->ChannelWord(0), MetalChannelWord(0, 0, 0, 3));
    EXPECT_EQ(a->ChannelWord(2), MetalChannelWord(1, 12, 2, 4));
    EXPECT_EQ(b->ChannelWord(2), MetalChannelWord(1, 16, 2, 4));
    EXPECT_EQ(a->ChannelWord(1), 0u); // absent: dimension 0
    EXPECT_EQ(a->ChannelWord(8), 0u);
    EXPECT_EQ(MetalVertexFormat(a->ChannelWord(0)), 30u); // float3
    EXPECT_EQ(MetalVertexFormat(a->ChannelWord(2)), 9u);  // four normalised bytes
}
